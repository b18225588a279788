/*
 * Builds the production set of window openers that the main window calls through. Each opener is a
 * lambda that builds one modal dialog on the stack, runs it with exec, and turns what the dialog
 * reports into the small result struct the main logic reads. The update window gets RunCloudLogin
 * as its cloud-play hook. The settings dialog is filled from the running application's flags when
 * there is one. Standard returns the struct by value, so a caller can take single openers from it
 * and replace the rest.
 */
#include "mainwindow/MainDialogOpeners.h"

#include "app/LauncherApp.h"
#include "auth/LoginSession.h"
#include "diagnosticswindows/SettingsTools.h"
#include "authwindows/CloudLoginDialog.h"
#include "authwindows/OneTimePasswordDialog.h"
#include "openidwindows/OpenIdProviderDialog.h"
#include "patchui/UpdateProgressDialog.h"
#include "patchui/CancelAcknowledgeDialog.h"
#include "patchui/ListDownloadDialog.h"
#include "patchuilogic/ListDownloadModel.h"
#include "settings/SecretServiceCredentialStore.h"
#include "settingswindows/SettingsDialog.h"

namespace {

// The update window's cloud play, once its own checks let it through: the
// cloud login with the launcher's login parts.
void RunCloudLogin(QWidget* parent)
{
    LauncherApp* app = LauncherApp::Current();
    // Without a running application there are no login parts to hand over, so the cloud login is
    // skipped without a message.
    if (!app)
        return;
    // The store is a local, so it exists only until this exec returns.
    SecretServiceCredentialStore credentials;
    CloudLoginDialog({app->Launcher(), app->OpenId(), credentials, SystemSeconds}, parent).exec();
}

}  // namespace

MainDialogOpeners MainDialogOpeners::Standard()
{
    MainDialogOpeners openers;
    openers.updateWindow = [](QWidget* parent, bool fullCheck) {
        UpdateProgressDialog window(parent);
        window.SetFullCheck(fullCheck);
        window.runCloudLogin = RunCloudLogin;
        window.exec();
        // Read after exec returns, when the window has finished; cancel and failure come back as
        // two separate flags.
        return MainDialogWindows::UpdateResult{window.Cancelled(), window.Failed()};
    };
    // The game-start callers' list run: report, and no version check of its own.
    openers.listWindow = [](QWidget* parent, const std::string& listName) {
        ListDownloadDialog window(false, listName, true, true, parent);
        window.exec();
        // Only a run that reached kFinished counts as success; the cancel flag and error kind are
        // passed along beside it.
        return MainDialogWindows::ListResult{window.RunState() == ListDownloadModel::kFinished, window.Cancelled(),
                                             window.ErrorKind()};
    };
    openers.cancelAck = [](QWidget* parent) { CancelAcknowledgeDialog(parent).exec(); };
    openers.otpDialog = [](QWidget* parent, const std::string& authBaseUrl) {
        // Only an exec result of exactly 1 counts as an accepted code; any other result, a
        // rejected dialog included, gives false.
        return OneTimePasswordDialog(Login(), authBaseUrl, parent).exec() == 1;
    };
    // The dialog's exec result is passed on unchanged as the chosen provider value.
    openers.openIdSelect = [](QWidget* parent) { return OpenIdProviderDialog(parent).exec(); };
    openers.settingsDialog = [](QWidget* parent) {
        SettingsDialog::Setup setup;
        // Without a current application the setup keeps its default overseas and bare-mode flags.
        if (const LauncherApp* app = LauncherApp::Current()) {
            setup.overseas = app->Flags().overseas;
            setup.bareMode = app->Flags().bareMode;
        }
        setup.actions = {RunConnectionTest, RunEnvironmentReport, OpenInternetProperties};
        SettingsDialog dialog(std::move(setup), parent);
        dialog.exec();
        // True when the settings dialog closed the launcher; RunSettingsDialog then closes the
        // main window as well.
        return dialog.ClosedLauncher();
    };
    return openers;
}
