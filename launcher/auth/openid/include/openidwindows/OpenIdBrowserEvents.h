#pragma once

#include <array>
#include <string>

#include <QWebEnginePage>

#include "openidlogic/OpenIdNavigationRule.h"
#include "weblogic/PlayerGesture.h"

class QWebEngineProfile;

// The OpenID browser window's page, standing in for the browser control's
// event sink: every navigation, of any frame and by any means, passes the
// OpenID rule before it happens; the callback protocol is the profile's own,
// so that its navigation reaches the rule however the provider starts it.
// A page asking for a window of its own gets the address in this one, if
// the rule lets it through.
class OpenIdBrowserEvents : public QWebEnginePage {
    Q_OBJECT

public:
    OpenIdBrowserEvents(std::array<std::string, 3> externalFragments, QWebEngineProfile* profile,
                        QObject* parent);

    // The window saw the player press a button or a key over the page.
    void NotePlayerInput() { gesture_.Note(PlayerGesture::Clock::now()); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    OpenIdNavigationRule::Decision Decide(const Navigation& navigation);

    OpenIdNavigationRule rule_;
    PlayerGesture gesture_;
};
