#include "webview/LauncherWebView.h"

#include <QChildEvent>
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
    // "res://" pages, which the rule drops. Schemes the engine does not know
    // keep its default: only a click asks the rule, which refuses them.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    setPage(page_);
    setContextMenuPolicy(Qt::NoContextMenu);
    installEventFilter(this);
}

bool LauncherWebView::eventFilter(QObject* watched, QEvent* event)
{
    // The engine takes input in child widgets it makes as it goes.
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto* child = static_cast<QChildEvent*>(event)->child(); watched == this && child->isWidgetType())
            child->installEventFilter(this);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
        // Only the window system or the launcher itself makes these; a page
        // cannot.
        page_->NotePlayerInput();
        break;
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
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
