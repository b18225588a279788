// openidwindows_screenshots OUTPUT-DIRECTORY [OVERSEAS-BUNDLE]: renders the
// provider choice and the browser window on a provider-like page as PNG
// files, in the launcher's Japanese texts and, with the bundle, in the
// overseas edition, to be looked at.
#include <cstdio>
#include <filesystem>
#include <string>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "auth/OpenIDManager.h"
#include "gui/ScreenshotMain.h"
#include "openidwindows/OpenIdBrowserDialog.h"
#include "openidwindows/OpenIdProviderDialog.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

namespace {

// Long enough for a page from a local file on a busy machine.
constexpr int kLoadLimitMs = 60000;

// A provider's login page, small and local: no network in a screenshot.
std::string ProviderPage(bool overseas)
{
    const char* title = overseas ? "Log in to continue to ZARN ORBIT" : "ZARN ORBIT へのログイン";
    const char* account = overseas ? "Phone number or e-mail address" : "電話番号またはメールアドレス";
    const char* password = overseas ? "Password" : "パスワード";
    const char* login = overseas ? "Log in" : "ログイン";
    const char* note = overseas ? "The app receives your profile name and picture."
                                : "アプリはあなたのプロフィール名と画像を受け取ります。";
    return std::string(R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>provider</title><style>
body { margin: 0; font-family: sans-serif; background: #f2f4f7; color: #1e2430; }
header { background: #06c755; color: white; padding: 18px 32px; font-size: 22px; font-weight: bold; }
main { width: 420px; margin: 48px auto; background: white; padding: 32px; border-radius: 8px;
       box-shadow: 0 2px 8px rgba(0, 0, 0, 0.15); }
h1 { font-size: 18px; margin: 0 0 24px; }
input { display: block; width: 100%; box-sizing: border-box; margin: 0 0 16px; padding: 12px;
        font-size: 15px; border: 1px solid #c8ccd2; border-radius: 4px; }
button { width: 100%; padding: 12px; font-size: 16px; color: white; background: #06c755; border: 0;
         border-radius: 4px; }
p { font-size: 12px; color: #6a7280; margin: 16px 0 0; }
</style></head><body>
<header>ID Provider</header>
<main><h1>)") + title + R"(</h1>
<input placeholder=")" + account + R"(">
<input type="password" placeholder=")" + password + R"(">
<button>)" + login + R"(</button>
<p>)" + note + R"(</p></main>
</body></html>)";
}

void SaveSelect(ScreenshotSet& screenshots)
{
    OpenIdProviderDialog select;
    screenshots.Save(select, "openid_select");
}

void SaveBrowser(ScreenshotSet& screenshots)
{
    const testsupport::TemporaryDirectory folder;
    const std::string page = folder.WriteFile("login.html", ProviderPage(screenshots.Overseas()));
    OpenIDManager manager;
    OpenIdBrowserDialog window(manager, QUrl::fromLocalFile(QString::fromStdString(page)).toString().toStdString());

    QEventLoop loading;
    bool loaded = false;
    QObject::connect(window.Browser().page(), &QWebEnginePage::loadFinished, &loading, [&](bool ok) {
        loaded = ok;
        loading.quit();
    });
    QTimer::singleShot(kLoadLimitMs, &loading, &QEventLoop::quit);
    // Showing the window loads its page.
    window.show();
    loading.exec();
    if (!loaded) {
        std::fprintf(stderr, "openidwindows_screenshots: the provider page did not load\n");
        return;
    }
    // The engine paints the loaded page in the frames that follow: wait for
    // the page's green header to show.
    QEventLoop painting;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &painting, [&] {
        const QColor corner = window.Browser().grab().toImage().pixelColor(10, 10);
        if (corner.green() > 150 && corner.red() < 60)
            painting.quit();
    });
    poll.start(50);
    QTimer::singleShot(kLoadLimitMs, &painting, &QEventLoop::quit);
    painting.exec();
    screenshots.Save(window, "openid_browser");
}

void Render(ScreenshotSet& screenshots)
{
    SaveSelect(screenshots);
    SaveBrowser(screenshots);
}

}  // namespace

int main(int argc, char** argv)
{
    // The window's web engine: no sandbox in a screenshot run, and contexts
    // shared with the widgets, set before the application exists.
    const std::pair<const char*, const char*> defaults[] = {
        {"QTWEBENGINE_DISABLE_SANDBOX", "1"},
        {"QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox"},
    };
    for (const auto& [name, value] : defaults) {
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, value);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // The OpenID manager's shared memory and the engine's files stay in a
    // folder of this run, away from the user's launchers.
    const testsupport::TemporaryDirectory home;
    testsupport::ScopedEnvironment environment;
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME"}) {
        std::filesystem::create_directories(std::filesystem::path(home.Path()) / name);
        environment.Set(name, (std::filesystem::path(home.Path()) / name).string());
    }
    return ScreenshotMain(argc, argv, Render);
}
