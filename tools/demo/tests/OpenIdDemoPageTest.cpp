/*
 * Checks that OpenIdDemoPage::Page gives a page only for the exact provider names "line_id" and
 * "twitter", each with a login link carrying its own token, a cancel link with result 103, and
 * both link labels.
 */
#include <gtest/gtest.h>

#include <string>

#include "demo/OpenIdDemoPage.h"

namespace {

TEST(OpenIdDemoPage, EachProviderLinksToTheCallbackWithItsToken)
{
    const struct {
        const char* idp;
        const char* login;
    } cases[] = {
        {"line_id", "href=\"cis-oidc://callback?result=0&authToken=demo-openid-line_id\""},
        {"twitter", "href=\"cis-oidc://callback?result=0&authToken=demo-openid-twitter\""},
    };
    for (const auto& c : cases) {
        const auto page = OpenIdDemoPage::Page(c.idp);
        ASSERT_TRUE(page) << c.idp;
        EXPECT_NE(page->find(c.login), std::string::npos) << *page;
        EXPECT_NE(page->find("href=\"cis-oidc://callback?result=103\""), std::string::npos) << *page;
        EXPECT_NE(page->find(">Log in</a>"), std::string::npos) << *page;
        EXPECT_NE(page->find(">Cancel</a>"), std::string::npos) << *page;
    }
    // The empty name, a shortened name and a different case all get no page, so the names must
    // match exactly.
    for (const char* idp : {"", "line", "TWITTER", "google"})
        EXPECT_FALSE(OpenIdDemoPage::Page(idp)) << idp;
}

}  // namespace
