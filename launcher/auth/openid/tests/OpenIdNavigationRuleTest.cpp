#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "openidlogic/OpenIdNavigationRule.h"
#include "webtest/OpenerStandIn.h"

namespace {

using Decision = OpenIdNavigationRule::Decision;

const OpenIdNavigationRule kRule({"example.jp/privacy", "players.example.jp/players/", "/signup"});

TEST(OpenIdNavigationRule, PagesOutsideTheLoginAndTheCallbackLeaveTheWindow)
{
    const struct {
        const char* url;
        Decision decision;
    } cases[] = {
        // The provider's own pages stay.
        {"https://auth.example.jp/auth/v1/auth?idp=line_id", Decision::Proceed},
        {"https://access.line.me/oauth2/v2.1/authorize?client_id=1", Decision::Proceed},
        {"about:blank", Decision::Proceed},
        // Each fragment anywhere in the address.
        {"https://www.example.jp/privacy/index.html", Decision::OpenWithDesktop},
        {"https://players.example.jp/players/support", Decision::OpenWithDesktop},
        {"https://twitter.com/i/flow/signup", Decision::OpenWithDesktop},
        {"https://twitter.com/login?next=/signup", Decision::OpenWithDesktop},
        // Fragments are compared as they are written.
        {"https://www.EXAMPLE.jp/privacy", Decision::Proceed},
        {"https://twitter.com/sign-up", Decision::Proceed},
        // The callback protocol, in any case, goes to its handler.
        {"cis-oidc://callback?result=0&authToken=abc", Decision::OpenWithDesktop},
        {"CIS-OIDC:callback", Decision::OpenWithDesktop},
        {"cis-oidc:", Decision::OpenWithDesktop},
        // Only as the scheme.
        {"cis-oidcx://callback", Decision::Proceed},
        {"https://auth.example.jp/?next=cis-oidc://callback", Decision::Proceed},
        {"cis-oidc", Decision::Proceed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kRule.Decide(c.url), c.decision) << c.url;
}

TEST(OpenIdNavigationRule, EmptyFragmentsMatchNothing)
{
    const OpenIdNavigationRule rule({"", "/signup", ""});
    EXPECT_EQ(rule.Decide("https://auth.example.jp/"), Decision::Proceed);
    EXPECT_EQ(rule.Decide("https://auth.example.jp/signup"), Decision::OpenWithDesktop);
}

TEST(OpenIdNavigationRule, LeavingAddressesGoToTheDesktopAndAreCancelled)
{
    // No handler of the user's own for the callback: the desktop's opener gets it.
    testsupport::TemporaryDirectory home;
    testsupport::ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", home / "config");
    environment.Set("XDG_DATA_HOME", home / "data");
    webtest::OpenerStandIn opener;
    EXPECT_TRUE(kRule.BeforeNavigate("https://auth.example.jp/auth/v1/auth?idp=twitter"));
    EXPECT_FALSE(kRule.BeforeNavigate("https://www.example.jp/privacy"));
    EXPECT_FALSE(kRule.BeforeNavigate("cis-oidc://callback?result=103"));
    const std::vector<std::string> expected{"https://www.example.jp/privacy", "cis-oidc://callback?result=103"};
    auto opened = opener.AwaitOpened(2);
    std::sort(opened.begin(), opened.end());  // the opener runs detached, in any order
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(opened, sorted);
}

}  // namespace
