#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weblogic/NavigationRule.h"
#include "weblogic/PlayerGesture.h"
#include "webtest/OpenerStandIn.h"

namespace {

using Decision = NavigationRule::Decision;

const std::string kHome = "https://launcher.example/vur/01/";

// How a navigation came about.
enum Way { Script, Click, Redirect, FrameLoad, FrameClick, FrameRedirect, Popup, ClickedPopup };

Navigation Make(const std::string& url, Way way)
{
    Navigation n{.url = url};
    n.mainFrame = way != FrameLoad && way != FrameClick && way != FrameRedirect;
    n.redirect = way == Redirect || way == FrameRedirect;
    n.newWindow = way == Popup || way == ClickedPopup;
    n.byPlayer = way == Click || way == FrameClick || way == ClickedPopup;
    return n;
}

TEST(NavigationRule, Decisions)
{
    const struct {
        std::string home;
        std::string url;
        Way way;
        Decision decision;
    } cases[] = {
        // The home page stays, however it comes.
        {kHome, kHome, Script, Decision::Proceed},
        {kHome, kHome, Click, Decision::Proceed},
        // The web leaves for the browser on the player's click only.
        {kHome, "https://players.example/news/", Click, Decision::OpenInBrowser},
        {kHome, "HTTP://players.example/", Click, Decision::OpenInBrowser},
        {kHome, "https://players.example/news/", Script, Decision::Drop},
        {kHome, "https://players.example/", ClickedPopup, Decision::OpenInBrowser},
        {kHome, "https://players.example/", Popup, Decision::Drop},
        {kHome, kHome, Popup, Decision::Drop},
        // Exact text: another form of the same address is another address.
        {kHome, "https://launcher.example/vur/01", Click, Decision::OpenInBrowser},
        {kHome, kHome + "#top", Click, Decision::OpenInBrowser},
        // Other schemes go nowhere, clicked or not, in any frame.
        {kHome, "file:///etc/passwd", Click, Decision::Drop},
        {kHome, "file:///etc/passwd", Script, Decision::Drop},
        {kHome, "smb://server/share", Click, Decision::Drop},
        {kHome, "mailto:support@example.com", Click, Decision::Drop},
        {kHome, "steam://run/1", ClickedPopup, Decision::Drop},
        {kHome, "javascript:alert(1)", Click, Decision::Drop},
        {kHome, "about:blank", Click, Decision::Drop},
        {kHome, "httpx://players.example/", Click, Decision::Drop},
        {kHome, "smb://server/share", FrameLoad, Decision::Drop},
        {kHome, "smb://server/share", FrameClick, Decision::Drop},
        {kHome, "file:///etc/passwd", Redirect, Decision::Drop},
        {kHome, "cis-oidc://callback?result=0", FrameRedirect, Decision::Drop},
        // The browser's own pages, silently.
        {kHome, "res://ieframe.dll/navcancl.htm", Click, Decision::Cancel},
        {kHome, "res://ieframe.dll/navcancl.htm", Script, Decision::Cancel},
        {kHome, "RES://ieframe.dll/x", Click, Decision::Drop},  // compared as text
        // What the page puts into its frames, and a server's redirects, stay
        // when they are on the web; a click in a frame is a click.
        {kHome, "https://ads.example/frame", FrameLoad, Decision::Proceed},
        {kHome, "about:blank", FrameLoad, Decision::Proceed},
        {kHome, "about:srcdoc", FrameLoad, Decision::Proceed},
        {kHome, "https://ads.example/offer", FrameClick, Decision::OpenInBrowser},
        {kHome, "https://launcher.example/vur/01/index.html", Redirect, Decision::Proceed},
        {kHome, "https://ads.example/moved", FrameRedirect, Decision::Proceed},
        // Before the home page is set the page may go anywhere on the web,
        // and still nowhere else.
        {"", "https://players.example/", Script, Decision::Proceed},
        {"", "https://players.example/", Click, Decision::Proceed},
        {"", "https://players.example/", Popup, Decision::Drop},
        {"", "https://players.example/", ClickedPopup, Decision::OpenInBrowser},
        {"", "res://ieframe.dll/x", Click, Decision::Cancel},
        {"", "file:///etc/passwd", Click, Decision::Drop},
    };
    for (const auto& c : cases) {
        NavigationRule rule;
        rule.SetHomePage(c.home);
        EXPECT_EQ(rule.Decide(Make(c.url, c.way)), c.decision)
            << "home '" << c.home << "', to '" << c.url << "', way " << static_cast<int>(c.way);
    }
}

TEST(NavigationRule, OnlyAddressesForTheBrowserReachTheDesktopAndDropsAreLogged)
{
    const webtest::OpenerStandIn opener;
    NavigationRule rule;
    rule.SetHomePage(kHome);
    testing::internal::CaptureStderr();
    EXPECT_EQ(rule.BeforeNavigate(Make(kHome, Script)), Decision::Proceed);
    EXPECT_EQ(rule.BeforeNavigate(Make("res://ieframe.dll/navcancl.htm", Click)), Decision::Cancel);
    EXPECT_EQ(rule.BeforeNavigate(Make("file:///etc/passwd", Click)), Decision::Drop);
    EXPECT_EQ(rule.BeforeNavigate(Make("https://players.example/away", Script)), Decision::Drop);
    EXPECT_EQ(rule.BeforeNavigate(Make("https://players.example/news/?a=1&b=2", Click)), Decision::OpenInBrowser);
    const std::string log = testing::internal::GetCapturedStderr();

    // The opener runs detached: a stray start before the last one would
    // have had its head start by the time the last one has written.
    EXPECT_EQ(opener.AwaitOpened(1), std::vector<std::string>{"https://players.example/news/?a=1&b=2"});
    EXPECT_NE(log.find("file:///etc/passwd"), std::string::npos) << log;
    EXPECT_NE(log.find("https://players.example/away"), std::string::npos) << log;
    EXPECT_EQ(log.find("res://"), std::string::npos) << log;
    EXPECT_EQ(log.find("news"), std::string::npos) << log;
}

TEST(PlayerGesture, LastsAShortWhileUntilUsed)
{
    const PlayerGesture::Clock::time_point start{};
    PlayerGesture gesture;
    EXPECT_FALSE(gesture.Fresh(start)) << "no press yet";
    gesture.Note(start);
    EXPECT_TRUE(gesture.Fresh(start));
    EXPECT_TRUE(gesture.Fresh(start + PlayerGesture::kLifetime));
    EXPECT_FALSE(gesture.Fresh(start + PlayerGesture::kLifetime + std::chrono::milliseconds(1)));
    gesture.Consume();
    EXPECT_FALSE(gesture.Fresh(start));
}

}  // namespace
