#include "webview/LauncherWebPage.h"

#include <QWebEngineNewWindowRequest>
#include <QWebEngineScriptCollection>

#include "webview/ExternalObjectScript.h"

namespace {

std::string Text(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded).toStdString();
}

// The engine reports a script's "location = ..." as a link too; only the
// player's recent press tells the two apart.
bool LikeAClick(QWebEnginePage::NavigationType type)
{
    return type == QWebEnginePage::NavigationTypeLinkClicked || type == QWebEnginePage::NavigationTypeFormSubmitted;
}

}  // namespace

LauncherWebPage::LauncherWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    scripts().insert(ExternalObjectScript());
    // A request left unanswered opens nothing.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        Decide({.url = Text(request.requestedUrl()),
                .newWindow = true,
                .byPlayer = request.isUserInitiated() && gesture_.Fresh(PlayerGesture::Clock::now())});
    });
}

bool LauncherWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    return Decide({.url = Text(url),
                   .mainFrame = isMainFrame,
                   .redirect = type == NavigationTypeRedirect,
                   .byPlayer = LikeAClick(type) && gesture_.Fresh(PlayerGesture::Clock::now())});
}

bool LauncherWebPage::Decide(Navigation navigation)
{
    const NavigationRule::Decision decision = rule_.BeforeNavigate(navigation);
    // One press, one navigation: a link that went nowhere leaves nothing
    // for a script to use.
    if (navigation.byPlayer)
        gesture_.Consume();
    return decision == NavigationRule::Decision::Proceed;
}
