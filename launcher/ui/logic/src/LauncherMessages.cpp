/*
 * Holds the refusals checked before a login or a start. Each one shows its message and returns
 * true when the action must stop.
 */
#include "uilogic/LauncherMessages.h"

#include <utility>

#include "app/Configuration.h"
#include "app/LauncherApp.h"
#include "app/GameLauncher.h"
#include "host/TableMessage.h"
#include "platform/InstanceLock.h"

namespace {
constexpr int kMaintenanceText = 210;
constexpr int kGameRunningText = 125;
constexpr int kCloudRunningText = 611;
}  // namespace

bool RefusedForMaintenance()
{
    // The ignoreMaintenance switch lets the launcher go on even while the management flag reports
    // maintenance.
    if (!ManagementFlag("IsInMaintenance") || Config().switches.ignoreMaintenance)
        return false;
    Ui().ShowWarning(WarningMessage(kMaintenanceText));
    return true;
}

bool RefusedForRunningPrograms()
{
    // The game lock is checked first, so when both locks exist only the game message appears.
    for (const auto& [lock, text] : {std::pair{LauncherApp::kGameLockName, kGameRunningText},
                                     std::pair{GameLauncher::kCloudLockName, kCloudRunningText}}) {
        if (platform::InstanceLock::Exists(lock)) {
            Ui().ShowMessage(ErrorBoxMessage(text));
            return true;
        }
    }
    return false;
}
