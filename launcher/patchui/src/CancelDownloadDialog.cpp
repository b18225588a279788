/*
 * Notice shown while a list download is being cancelled. It opens with the cancelling text and no
 * cancel button. If the current list window has already finished by the first tick, it switches to
 * the cancelled text and shows the button. Confirming ends this notice and then the list window.
 */
#include "patchui/CancelDownloadDialog.h"

#include "patchui/ListDownloadDialog.h"
#include "patchuilogic/ListDownloadModel.h"

CancelDownloadDialog::CancelDownloadDialog(QWidget* parent) : CancelNoticeDialog(kCancellingText, parent)
{
    CancelButton()->hide();
}

void CancelDownloadDialog::ShowCancelled()
{
    cancelledShown_ = true;
    CancelButton()->show();
    ShowText(kCancelledText);
}

void CancelDownloadDialog::OnFirstTick()
{
    CancelNoticeDialog::OnFirstTick();
    if (cancelledShown_)
        return;
    const ListDownloadDialog* download = ListDownloadDialog::Current();
    if (download && download->RunState() == ListDownloadModel::kFinished)
        ShowCancelled();
}

void CancelDownloadDialog::Confirm()
{
    EndDialog(0);
    if (ListDownloadDialog* download = ListDownloadDialog::Current())
        download->EndDialog(0);
}
