#include "uilogic/LauncherMessages.h"

#include "app/Configuration.h"
#include "host/TableMessage.h"

namespace {
constexpr int kMaintenanceText = 210;
}  // namespace

bool RefusedForMaintenance()
{
    if (!ManagementFlag("IsInMaintenance") || Config().switches.ignoreMaintenance)
        return false;
    Ui().ShowWarning(WarningMessage(kMaintenanceText));
    return true;
}
