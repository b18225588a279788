// zarnlauncher: keeps the game up to date, logs the player in and starts it.

#include <memory>

#include <QApplication>

#include "QtStartupWindows.h"
#include "app/LauncherApp.h"
#include "app/LaunchFlags.h"
#include "host/LoggingUi.h"
#include "openidwindows/ModalOpenIdBrowser.h"
#include "platform/CommandLine.h"
#include "toolkit/PrefixProgressWindow.h"
#include "toolkit/QtLauncherUi.h"
#include "toolkit/QtTranslations.h"

int main(int argc, char** argv)
{
    // Before Qt takes its own switches out of argv.
    platform::SetProcessArguments(argc, argv);
    // The web views need shared GL contexts, set before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QtLauncherUi windowsUi;
    // Every message also goes to the log in the data folder, once start-up
    // knows which folder that is.
    LoggingUi ui(windowsUi, [] {
        LauncherApp* launcher = LauncherApp::Current();
        return launcher ? launcher->DataFolderIfKnown() : std::string();
    });
    SetUi(&ui);
    QtPrefixProgress prefixProgress;
    SetPrefixProgressView(&prefixProgress);
    {
        QtStartupWindows windows;
        LauncherApp launcher(windows);
        LoadQtTranslations(EditionFileSelectsOverseas(launcher.GetModulePath() + "edition.txt"));
        launcher.OpenId().SetBrowser(std::make_shared<ModalOpenIdBrowser>(launcher.OpenId()));
        launcher.InitInstance(platform::ProcessCommandLine());
    }
    SetPrefixProgressView(nullptr);
    SetUi(nullptr);
    return 0;
}
