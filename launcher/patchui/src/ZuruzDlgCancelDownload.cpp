/*
 * Notice shown while a ZuruzDlgDownload is being cancelled. It opens with the cancelling text and
 * no cancel button. If the current download window has already finished by the first tick, it
 * switches to the cancelled text and shows the button. Confirming ends this notice and then the
 * download window.
 */
#include "patchui/ZuruzDlgCancelDownload.h"

#include "patchui/ZuruzDlgDownload.h"
#include "patchuilogic/ListDownloadModel.h"

ZuruzDlgCancelDownload::ZuruzDlgCancelDownload(QWidget* parent) : CancelNoticeDialog(kCancellingText, parent)
{
    CancelButton()->hide();
}

void ZuruzDlgCancelDownload::ShowCancelled()
{
    cancelledShown_ = true;
    CancelButton()->show();
    ShowText(kCancelledText);
}

void ZuruzDlgCancelDownload::OnFirstTick()
{
    CancelNoticeDialog::OnFirstTick();
    if (cancelledShown_)
        return;
    const ZuruzDlgDownload* download = ZuruzDlgDownload::Current();
    if (download && download->RunState() == ListDownloadModel::kFinished)
        ShowCancelled();
}

void ZuruzDlgCancelDownload::Confirm()
{
    EndDialog(0);
    if (ZuruzDlgDownload* download = ZuruzDlgDownload::Current())
        download->EndDialog(0);
}
