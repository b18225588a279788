#pragma once

#include <QWebEnginePage>

#include "weblogic/NavigationRule.h"
#include "weblogic/PlayerGesture.h"

class QWebEngineProfile;

// The launcher page's document: every navigation passes the navigation rule
// before it happens, new windows included, and the page finds the external
// object the launcher offers it.
class LauncherWebPage : public QWebEnginePage {
    Q_OBJECT

public:
    LauncherWebPage(QWebEngineProfile* profile, QObject* parent);

    NavigationRule& Rule() { return rule_; }
    // The view saw the player press a button or a key over the page.
    void NotePlayerInput() { gesture_.Note(PlayerGesture::Clock::now()); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    bool Decide(Navigation navigation);

    NavigationRule rule_;
    PlayerGesture gesture_;
};
