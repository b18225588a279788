#pragma once

#include <string>

// Keeps the launcher page in its web view: the before-navigate rule of the
// original browser control's event sink. Once a home page is set, every
// other address the page goes to opens in the player's default browser
// instead, and the browser's own "res://" pages are dropped silently.
class NavigationRule {
public:
    enum class Decision { Proceed, Cancel, OpenInBrowser };

    // How a navigation came about.
    enum class Kind {
        Page,            // the page itself goes somewhere: a link, a form, a script, a typed load
        ServerRedirect,  // the server sends the current load on (the old control never saw these)
        FrameContent,    // a frame of the page loads its own content, not on the player's click
        NewWindow,       // the page asks for a window of its own; there never is one here
    };

    static constexpr const char* kBrowserPagePrefix = "res://";

    // The address the view keeps; empty: nothing is intercepted.
    void SetHomePage(const std::string& url) { homePage_ = url; }
    const std::string& HomePage() const { return homePage_; }

    // Addresses are compared as text, exactly.
    Decision Decide(const std::string& url, Kind kind = Kind::Page) const;

    // Decides, opens the address with the desktop when so decided, and
    // answers whether the navigation may go on.
    bool BeforeNavigate(const std::string& url, Kind kind = Kind::Page) const;

private:
    std::string homePage_;
};
