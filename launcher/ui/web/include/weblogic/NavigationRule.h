#pragma once

#include <string>

#include "weblogic/Navigation.h"

// Keeps the launcher page in its web view: the before-navigate rule of the
// original browser control's event sink, made safe. The home page stays;
// another http or https address the player clicked opens in the player's
// default browser instead; anything else is dropped: addresses of other
// schemes always (the browser's own "res://" pages silently), and whatever
// a page tries on its own. What the page loads into its frames, and the
// server's redirects of a load, stay in the view when they are http or https.
class NavigationRule {
public:
    enum class Decision { Proceed, Cancel, OpenInBrowser, Drop };

    static constexpr const char* kBrowserPagePrefix = "res://";

    // The address the view keeps; empty: the page may go anywhere on the web.
    void SetHomePage(const std::string& url) { homePage_ = url; }
    const std::string& HomePage() const { return homePage_; }

    // Addresses are compared as text, exactly.
    Decision Decide(const Navigation& navigation) const;

    // Decides, opens the address with the desktop or logs the drop when so
    // decided, and answers the decision.
    Decision BeforeNavigate(const Navigation& navigation) const;

private:
    std::string homePage_;
};
