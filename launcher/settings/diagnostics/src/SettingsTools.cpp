#include "diagnosticswindows/SettingsTools.h"

#include "diagnosticswindows/ZuruzDialogProxyTest.h"
#include "diagnosticswindows/zarnDlgDxDiagWait.h"
#include "host/LauncherUi.h"
#include "host/TableMessage.h"
#include "platform/Desktop.h"

namespace {

constexpr int kNoNetworkSettingsText = 651;

}  // namespace

void RunConnectionTest(QWidget* parent)
{
    ZuruzDialogProxyTest dialog(parent);
    dialog.exec();
}

void RunEnvironmentReport(QWidget* parent)
{
    zarnDlgDxDiagWait dialog(parent);
    dialog.exec();
}

// The warning goes through Ui(), which puts it over the modal window on top:
// the settings dialog that asked.
void OpenInternetProperties(QWidget*)
{
    if (!platform::OpenNetworkSettings())
        Ui().ShowWarning(WarningMessage(kNoNetworkSettingsText));
}
