#include "webview/LauncherWebView.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "webview/LauncherWebPage.h"

LauncherWebView::LauncherWebView(QWidget* parent) : QWebEngineView(parent)
{
    // A private profile for the launcher page alone. The page owns it, so the
    // profile goes only after the page that uses it.
    auto* profile = new QWebEngineProfile();
    profile->setHttpUserAgent(QString::fromLatin1(kUserAgent));
    page_ = new LauncherWebPage(profile, this);
    profile->setParent(page_);

    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    // The engine's own error pages take the place of the old control's
    // "res://" pages, which the rule drops.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // Addresses of schemes the engine does not know ("res://", a game's own)
    // also pass the rule, which the engine asks before it would hand them
    // to the desktop itself.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    setPage(page_);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void LauncherWebView::ShowHomePage(const std::string& url)
{
    // Kept in the form the engine reports addresses in, so that the page
    // itself compares equal to it.
    QUrl home(QString::fromStdString(url));
    if (home.path().isEmpty() && !home.host().isEmpty())
        home.setPath(QStringLiteral("/"));
    page_->Rule().SetHomePage(home.toString(QUrl::FullyEncoded).toStdString());
    load(home);
}

const std::string& LauncherWebView::HomePage() const
{
    return page_->Rule().HomePage();
}
