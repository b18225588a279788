// patchui_screenshots OUTPUT-DIRECTORY [OVERSEAS-BUNDLE]: renders the update
// windows as PNG files in the launcher's Japanese texts and, with the bundle,
// in English, to be looked at. The windows are drawn mid-run without running.
#include <cstdio>

#include <QApplication>
#include <QDir>

#include "host/TextTable.h"
#include "patchui/CzarDlgThreadDownload.h"
#include "patchui/ZuruzDlgCancelAck.h"
#include "patchui/ZuruzDlgCancelDownload.h"
#include "patchui/ZuruzDlgDownload.h"
#include "patchuilogic/NumberFormat.h"

namespace {

bool Save(QWidget& window, const QDir& directory, const QString& name)
{
    const QString path = directory.filePath(name + ".png");
    if (window.grab().save(path, "PNG"))
        return true;
    std::fprintf(stderr, "patchui_screenshots: cannot write %s\n", qPrintable(path));
    return false;
}

QString RemainingTime(int64_t seconds)
{
    return QString::fromStdString(FormatNumbers(Texts().Text(617), {seconds / 3600, seconds / 60 % 60, seconds % 60}));
}

bool SaveAll(const QDir& directory, const QString& language)
{
    bool saved = true;

    CzarDlgThreadDownload update;
    update.ShowProgress("     12 / 40 (2 / 2)", RemainingTime(3 * 3600 + 25 * 60 + 7), 30);
    saved = Save(update, directory, "update_" + language) && saved;

    ZuruzDlgDownload list(false, "patchlist_always.txt", true, true);
    list.ShowProgress("ファイル数:      3 / 8 ( 44 %)", RemainingTime(41), 55, 50);
    saved = Save(list, directory, "list_download_" + language) && saved;

    ZuruzDlgCancelDownload cancelling;
    saved = Save(cancelling, directory, "cancel_download_waiting_" + language) && saved;
    cancelling.ShowCancelled();
    saved = Save(cancelling, directory, "cancel_download_done_" + language) && saved;

    ZuruzDlgCancelAck acknowledged;
    saved = Save(acknowledged, directory, "cancel_ack_" + language) && saved;
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: patchui_screenshots OUTPUT-DIRECTORY [OVERSEAS-BUNDLE]\n");
        return 2;
    }
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!directory.mkpath(".")) {
        std::fprintf(stderr, "patchui_screenshots: cannot create %s\n", argv[1]);
        return 1;
    }
    bool saved = SaveAll(directory, "ja");
    if (argc == 3) {
        if (!Texts().LoadBundle(argv[2])) {
            std::fprintf(stderr, "patchui_screenshots: cannot read %s\n", argv[2]);
            return 1;
        }
        saved = SaveAll(directory, "en") && saved;
    }
    return saved ? 0 : 1;
}
