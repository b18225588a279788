// patchui_screenshots OUTPUT-DIRECTORY [OVERSEAS-BUNDLE]: renders the update
// windows as PNG files in the launcher's Japanese texts and, with the bundle,
// in English, to be looked at. The windows are drawn mid-run without running.
#include "gui/ScreenshotMain.h"
#include "host/TextTable.h"
#include "patchui/UpdateProgressDialog.h"
#include "patchui/CancelAcknowledgeDialog.h"
#include "patchui/CancelDownloadDialog.h"
#include "patchui/ListDownloadDialog.h"
#include "patchuilogic/NumberFormat.h"

namespace {

QString RemainingTime(int64_t seconds)
{
    return QString::fromStdString(FormatNumbers(Texts().Text(617), {seconds / 3600, seconds / 60 % 60, seconds % 60}));
}

void Render(ScreenshotSet& screenshots)
{
    UpdateProgressDialog update;
    update.ShowProgress("     12 / 40 (2 / 2)", RemainingTime(3 * 3600 + 25 * 60 + 7), 30);
    screenshots.Save(update, "update");

    ListDownloadDialog list(false, "patchlist_always.txt", true, true);
    list.ShowProgress("ファイル数:      3 / 8 ( 44 %)", RemainingTime(41), 55, 50);
    screenshots.Save(list, "list_download");

    CancelDownloadDialog cancelling;
    screenshots.Save(cancelling, "cancel_download_waiting");
    cancelling.ShowCancelled();
    screenshots.Save(cancelling, "cancel_download_done");

    CancelAcknowledgeDialog acknowledged;
    screenshots.Save(acknowledged, "cancel_ack");
}

}  // namespace

int main(int argc, char** argv)
{
    return ScreenshotMain(argc, argv, Render);
}
