#include "QtStartupWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "app/LauncherApp.h"
#include "mainwindow/MainWindow.h"
#include "patchui/ListDownloadDialog.h"
#include "toolkit/SplashWindow.h"
#include "toolkit/SkinBitmap.h"

QtStartupWindows::QtStartupWindows() = default;
QtStartupWindows::~QtStartupWindows() = default;

void QtStartupWindows::ShowSplash()
{
    // The edition's bundle is loaded by now: every window and message box
    // from here on wears its icon, or ours.
    QApplication::setWindowIcon(SkinIcon(SplashWindow::kIcon));
    splash_ = std::make_unique<SplashWindow>();
    splash_->show();
}

void QtStartupWindows::HideSplash()
{
    splash_.reset();
}

void QtStartupWindows::ProcessPendingEvents()
{
    QCoreApplication::processEvents();
}

StartupWindows::ListDownloadOutcome QtStartupWindows::RunLauncherListDownload()
{
    ListDownloadDialog window(true, std::string(), false, false);
    window.exec();
    if (window.NothingToInstall())
        return ListDownloadOutcome::NothingToInstall;
    if (window.ErrorKind() != 0)
        return ListDownloadOutcome::Failed;
    return ListDownloadOutcome::Installed;
}

// In device pixels: the game's window is sized in those, whatever the
// desktop's scaling.
int QtStartupWindows::PrimaryScreenWidth() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->geometry().width() * screen->devicePixelRatio()) : 0;
}

void QtStartupWindows::RunMainDialog()
{
    MainWindow::Run(*LauncherApp::Current());
}
