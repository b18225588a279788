#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "openidlogic/OpenIdNavigationRule.h"
#include "webtest/OpenerStandIn.h"

namespace {

using Decision = OpenIdNavigationRule::Decision;

const OpenIdNavigationRule kRule({"example.jp/privacy", "players.example.jp/players/", "/signup"});

// How a navigation came about.
enum Way { Script, Click, Redirect, FrameLoad, FrameClick, Popup };

// Only frame loads and frame clicks are outside the main frame, and only the two click kinds count
// as the player's. For example, FrameClick gives mainFrame false and byPlayer true, with no
// redirect or new window.
Navigation Make(const std::string& url, Way way)
{
    return {.url = url,
            .mainFrame = way != FrameLoad && way != FrameClick,
            .redirect = way == Redirect,
            .newWindow = way == Popup,
            .byPlayer = way == Click || way == FrameClick};
}

TEST(OpenIdNavigationRule, ProviderPagesStayTheCallbackIsHandedOverTheRestLeavesOnAClickOrNotAtAll)
{
    const struct {
        const char* url;
        Way way;
        Decision decision;
    } cases[] = {
        // The provider's own pages stay, however they come.
        {"https://auth.example.jp/auth/v1/auth?idp=line_id", Script, Decision::Proceed},
        {"https://access.line.me/oauth2/v2.1/authorize?client_id=1", Redirect, Decision::Proceed},
        {"https://access.line.me/oauth2/v2.1/authorize?client_id=1", Click, Decision::Proceed},
        {"https://access.line.me/frame", FrameLoad, Decision::Proceed},
        {"https://access.line.me/popup", Popup, Decision::Proceed},
        {"about:blank", Script, Decision::Proceed},
        {"about:srcdoc", FrameLoad, Decision::Proceed},
        // Each fragment anywhere in the address, opened when clicked.
        {"https://www.example.jp/privacy/index.html", Click, Decision::OpenInBrowser},
        {"https://players.example.jp/players/support", FrameClick, Decision::OpenInBrowser},
        {"https://twitter.com/i/flow/signup", Click, Decision::OpenInBrowser},
        {"https://twitter.com/login?next=/signup", Click, Decision::OpenInBrowser},
        {"https://www.example.jp/privacy/index.html", Script, Decision::Drop},
        {"https://twitter.com/i/flow/signup", Redirect, Decision::Drop},
        {"https://twitter.com/i/flow/signup", Popup, Decision::Drop},
        {"file:///home/player/example.jp/privacy", Click, Decision::Drop},
        // Fragments are compared as they are written.
        {"https://www.EXAMPLE.jp/privacy", Click, Decision::Proceed},
        {"https://twitter.com/sign-up", Click, Decision::Proceed},
        // The callback protocol, in any case and by any means, goes to its handler.
        {"cis-oidc://callback?result=0&authToken=abc", Redirect, Decision::HandOver},
        {"cis-oidc://callback?result=0&authToken=abc", Script, Decision::HandOver},
        {"CIS-OIDC:callback", Click, Decision::HandOver},
        {"cis-oidc:", Script, Decision::HandOver},
        // Only as the scheme.
        {"cis-oidcx://callback", Script, Decision::Drop},
        {"https://auth.example.jp/?next=cis-oidc://callback", Script, Decision::Proceed},
        {"cis-oidc", Script, Decision::Drop},
        // Nothing else reaches the desktop or the files.
        {"file:///etc/passwd", Click, Decision::Drop},
        {"smb://server/share", Redirect, Decision::Drop},
        {"line://app/1", Click, Decision::Drop},
        {"steam://run/1", FrameLoad, Decision::Drop},
        {"javascript:alert(1)", Click, Decision::Drop},
    };
    // The URL and the numeric way are printed with any mismatch, so a failing row can be found in
    // the table.
    for (const auto& c : cases)
        EXPECT_EQ(kRule.Decide(Make(c.url, c.way)), c.decision) << c.url << ", way " << static_cast<int>(c.way);
}

TEST(OpenIdNavigationRule, EmptyFragmentsMatchNothing)
{
    // A plain substring search would let an empty fragment match every address; these rows show
    // that empty entries are ignored.
    const OpenIdNavigationRule rule({"", "/signup", ""});
    EXPECT_EQ(rule.Decide(Make("https://auth.example.jp/", Click)), Decision::Proceed);
    EXPECT_EQ(rule.Decide(Make("https://auth.example.jp/signup", Click)), Decision::OpenInBrowser);
}

TEST(OpenIdNavigationRule, LeavingAddressesGoToTheDesktopAndAreCancelled)
{
    // No handler of the user's own for the callback: the desktop's opener gets it.
    testsupport::TemporaryDirectory home;
    testsupport::ScopedEnvironment environment;
    // With the config and data folders empty there is no handler of the user's own for the
    // callback scheme, so the desktop opener receives it.
    environment.Set("XDG_CONFIG_HOME", home / "config");
    environment.Set("XDG_DATA_HOME", home / "data");
    webtest::OpenerStandIn opener;
    EXPECT_EQ(kRule.BeforeNavigate(Make("https://auth.example.jp/auth/v1/auth?idp=twitter", Script)),
              Decision::Proceed);
    EXPECT_EQ(kRule.BeforeNavigate(Make("https://www.example.jp/privacy", Click)), Decision::OpenInBrowser);
    EXPECT_EQ(kRule.BeforeNavigate(Make("https://www.example.jp/privacy?by=script", Script)), Decision::Drop);
    EXPECT_EQ(kRule.BeforeNavigate(Make("smb://server/share", Click)), Decision::Drop);
    EXPECT_EQ(kRule.BeforeNavigate(Make("cis-oidc://callback?result=103", Redirect)), Decision::HandOver);
    const std::vector<std::string> expected{"https://www.example.jp/privacy", "cis-oidc://callback?result=103"};
    // Waits for exactly the two addresses that leave: the clicked privacy page and the callback.
    // The dropped ones must not show up.
    auto opened = opener.AwaitOpened(2);
    std::sort(opened.begin(), opened.end());  // the opener runs detached, in any order
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(opened, sorted);
}

}  // namespace
