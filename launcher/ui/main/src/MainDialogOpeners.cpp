#include "mainwindow/MainDialogOpeners.h"

#include "auth/LoginSession.h"
#include "authwindows/ZuruzOtpDlg.h"
#include "patchui/CzarDlgThreadDownload.h"
#include "patchui/ZuruzDlgCancelAck.h"
#include "patchui/ZuruzDlgDownload.h"
#include "patchuilogic/ListDownloadModel.h"

MainDialogOpeners MainDialogOpeners::Standard()
{
    MainDialogOpeners openers;
    openers.updateWindow = [](QWidget* parent, bool fullCheck) {
        CzarDlgThreadDownload window(parent);
        window.SetFullCheck(fullCheck);
        window.exec();
        return MainDialogWindows::UpdateResult{window.Cancelled(), window.Failed()};
    };
    // The game-start callers' list run: report, and no version check of its own.
    openers.listWindow = [](QWidget* parent, const std::string& listName) {
        ZuruzDlgDownload window(false, listName, true, true, parent);
        window.exec();
        return MainDialogWindows::ListResult{window.RunState() == ListDownloadModel::kFinished, window.Cancelled(),
                                             window.ErrorKind()};
    };
    openers.cancelAck = [](QWidget* parent) { ZuruzDlgCancelAck(parent).exec(); };
    openers.otpDialog = [](QWidget* parent, const std::string& authBaseUrl) {
        return ZuruzOtpDlg(Login(), authBaseUrl, parent).exec() == 1;
    };
    return openers;
}
