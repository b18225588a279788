// predownload_screenshots OUTPUT-DIRECTORY [OVERSEAS-BUNDLE]: renders the
// pre-download window mid-run as PNG files in both editions, to be looked at.
// The window's own texts are the same in both; its font follows the system.
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "gui/ScreenshotMain.h"
#include "predownload/DialogMain.h"
#include "predownload/PredownloadRun.h"
#include "predownload/ProgramTexts.h"

namespace {

// The program in a folder of its own, as each edition installs it.
void Render(ScreenshotSet& screenshots)
{
    const QTemporaryDir folder;
    if (screenshots.Overseas()) {
        QFile::copy(screenshots.Bundle(), folder.filePath("zarnpredownload_na.dll"));
        QFile file(folder.filePath("edition.txt"));
        if (file.open(QIODevice::WriteOnly))
            file.write("na\r\n");
    }
    const std::string programFolder = (folder.path() + "/").toStdString();
    const TextTable texts = ProgramTexts(programFolder);
    PredownloadCommandLine commandLine;
    commandLine.listNames = {"patchlist1.txt", "patchlist2.txt"};
    PredownloadRun run(commandLine, programFolder, texts);
    DialogMain dialog(run, [] {});
    // Half-way through the second of two lists.
    dialog.findChild<QLabel*>("checking")->setText(QString::fromStdString(PredownloadRun::PercentText(100.0)));
    dialog.findChild<QLabel*>("downloading")->setText(QString::fromStdString(PredownloadRun::PercentText(75.0)));
    screenshots.Save(dialog, "predownload");
}

}  // namespace

int main(int argc, char** argv)
{
    return ScreenshotMain(argc, argv, Render, BundleTexts::kOwnTable);
}
