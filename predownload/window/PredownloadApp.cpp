#include "predownload/PredownloadApp.h"

#include <cstdlib>

#include <QApplication>

#include "host/LoggingUi.h"
#include "predownload/DialogMain.h"
#include "predownload/PredownloadCommandLine.h"
#include "predownload/PredownloadRun.h"
#include "predownload/ProgramTexts.h"
#include "toolkit/QtLauncherUi.h"
#include "toolkit/QtTranslations.h"
#include "toolkit/SkinBitmap.h"

PredownloadApp::PredownloadApp(std::string programFolder) : programFolder_(std::move(programFolder)) {}

int PredownloadApp::InitInstance(int& argc, char** argv, const std::vector<std::string>& arguments)
{
    lock_ = std::make_unique<platform::InstanceLock>(kLockName);
    if (lock_->AlreadyExisted())
        return 0;
    const TextTable texts = ProgramTexts(programFolder_);
    auto commandLine = ParsePredownloadCommandLine(arguments);
    if (!commandLine)
        return 0;

    QApplication application(argc, argv);
    LoadQtTranslations(texts.BundleLoaded());
    // Its message boxes wear the window's icon too.
    QApplication::setWindowIcon(SkinIcon(DialogMain::kIcon, texts));
    QtLauncherUi windows;
    // What the player is told (a refused signature with its number among it)
    // goes to the launcher's log in the data folder too.
    LoggingUi ui(windows, commandLine->dataFolder);
    SetUi(&ui);
    {
        PredownloadRun run(std::move(*commandLine), programFolder_, texts);
        DialogMain dialog(run, [this] { EndAtOnce(); });
        dialog.exec();
    }
    SetUi(nullptr);
    return 0;
}

void PredownloadApp::EndAtOnce()
{
    lock_.reset();
    std::_Exit(0);
}
