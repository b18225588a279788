#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weblogic/NavigationRule.h"
#include "webtest/OpenerStandIn.h"

namespace {

using Decision = NavigationRule::Decision;
using Kind = NavigationRule::Kind;

const std::string kHome = "https://launcher.example/vur/01/";

TEST(NavigationRule, Decisions)
{
    const struct {
        std::string home;
        std::string url;
        Kind kind;
        Decision decision;
    } cases[] = {
        {kHome, kHome, Kind::Page, Decision::Proceed},
        {kHome, "https://players.example/news/", Kind::Page, Decision::OpenInBrowser},
        {kHome, "res://ieframe.dll/navcancl.htm", Kind::Page, Decision::Cancel},
        {kHome, "RES://ieframe.dll/x", Kind::Page, Decision::OpenInBrowser},  // compared as text
        // Exact text: another form of the same address is another address.
        {kHome, "https://launcher.example/vur/01", Kind::Page, Decision::OpenInBrowser},
        {kHome, kHome + "#top", Kind::Page, Decision::OpenInBrowser},
        {kHome, "about:blank", Kind::Page, Decision::OpenInBrowser},
        {"", "https://players.example/", Kind::Page, Decision::Proceed},
        {"", "res://ieframe.dll/x", Kind::Page, Decision::Proceed},
        {kHome, "https://launcher.example/vur/01/index.html", Kind::ServerRedirect, Decision::Proceed},
        {kHome, "https://ads.example/frame", Kind::FrameContent, Decision::Proceed},
        {kHome, "https://players.example/", Kind::NewWindow, Decision::OpenInBrowser},
        {kHome, kHome, Kind::NewWindow, Decision::OpenInBrowser},
        {"", "https://players.example/", Kind::NewWindow, Decision::OpenInBrowser},
        {"", "res://ieframe.dll/x", Kind::NewWindow, Decision::Cancel},
    };
    for (const auto& c : cases) {
        NavigationRule rule;
        rule.SetHomePage(c.home);
        EXPECT_EQ(rule.Decide(c.url, c.kind), c.decision)
            << "home '" << c.home << "', to '" << c.url << "', kind " << static_cast<int>(c.kind);
    }
}

TEST(NavigationRule, OnlyAddressesForTheBrowserReachTheDesktop)
{
    const webtest::OpenerStandIn opener;
    NavigationRule rule;
    EXPECT_TRUE(rule.BeforeNavigate("https://players.example/first")) << "no home page yet";
    rule.SetHomePage(kHome);
    EXPECT_TRUE(rule.BeforeNavigate(kHome));
    EXPECT_FALSE(rule.BeforeNavigate("res://ieframe.dll/navcancl.htm"));
    EXPECT_FALSE(rule.BeforeNavigate("https://players.example/news/?a=1&b=2"));

    // The opener runs detached: a stray start before the last one would
    // have had its head start by the time the last one has written.
    EXPECT_EQ(opener.AwaitOpened(1), std::vector<std::string>{"https://players.example/news/?a=1&b=2"});
}

}  // namespace
