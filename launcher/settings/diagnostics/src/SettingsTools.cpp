#include "diagnosticswindows/SettingsTools.h"

#include "diagnosticswindows/ConnectionTestDialog.h"
#include "diagnosticswindows/EnvironmentReportWaitDialog.h"
#include "host/LauncherUi.h"
#include "host/TableMessage.h"
#include "platform/Desktop.h"

namespace {

constexpr int kNoNetworkSettingsText = 651;

}  // namespace

void RunConnectionTest(QWidget* parent)
{
    ConnectionTestDialog dialog(parent);
    dialog.exec();
}

void RunEnvironmentReport(QWidget* parent)
{
    EnvironmentReportWaitDialog dialog(parent);
    dialog.exec();
}

// The warning goes through Ui(), which puts it over the modal window on top:
// the settings dialog that asked.
void OpenInternetProperties(QWidget*)
{
    if (!platform::OpenNetworkSettings())
        Ui().ShowWarning(WarningMessage(kNoNetworkSettingsText));
}
