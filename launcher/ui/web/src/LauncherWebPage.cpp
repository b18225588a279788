#include "webview/LauncherWebPage.h"

#include <QWebEngineNewWindowRequest>
#include <QWebEngineScriptCollection>

#include "webview/ExternalObjectScript.h"

namespace {

std::string Text(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded).toStdString();
}

NavigationRule::Kind KindOf(QWebEnginePage::NavigationType type, bool isMainFrame)
{
    if (type == QWebEnginePage::NavigationTypeRedirect)
        return NavigationRule::Kind::ServerRedirect;
    // A frame follows the player's click like the page does; what the page
    // puts into its frames is part of the page.
    const bool byPlayer =
        type == QWebEnginePage::NavigationTypeLinkClicked || type == QWebEnginePage::NavigationTypeFormSubmitted;
    return isMainFrame || byPlayer ? NavigationRule::Kind::Page : NavigationRule::Kind::FrameContent;
}

}  // namespace

LauncherWebPage::LauncherWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    scripts().insert(ExternalObjectScript());
    // A request left unanswered opens nothing.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        rule_.BeforeNavigate(Text(request.requestedUrl()), NavigationRule::Kind::NewWindow);
    });
}

bool LauncherWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    return rule_.BeforeNavigate(Text(url), KindOf(type, isMainFrame));
}
