/*
 * Produces the demo provider page for "line_id" or "twitter". ProviderName gives the title, and
 * the page's two links lead to the launcher's callback scheme: Log in with result 0 and a fixed
 * token, Cancel with kCancelled.
 */
#include "demo/OpenIdDemoPage.h"

namespace {

std::optional<std::string> ProviderName(const std::string& idp)
{
    if (idp == "line_id")
        return "LINE";
    if (idp == "twitter")
        return "Twitter";
    return std::nullopt;
}

}  // namespace

std::string OpenIdDemoPage::Token(const std::string& idp)
{
    // The token is fixed per provider, so every login with "line_id" hands over
    // "demo-openid-line_id".
    return "demo-openid-" + idp;
}

std::string OpenIdDemoPage::LoginUrl(const std::string& idp)
{
    return std::string(kCallbackBase) + "?result=0&authToken=" + Token(idp);
}

std::string OpenIdDemoPage::CancelUrl()
{
    return std::string(kCallbackBase) + "?result=" + std::to_string(kCancelled);
}

std::optional<std::string> OpenIdDemoPage::Page(const std::string& idp)
{
    // Unknown providers stop here, so the links below are only built for the two known names.
    const auto name = ProviderName(idp);
    if (!name)
        return std::nullopt;
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + *name +
           " (demo)</title></head>\n<body style=\"font-family:sans-serif;margin:40px\">\n<h1>" + *name +
           " (demo)</h1>\n<p>The demo stands in for the provider: no account is needed.</p>\n"
           "<p><a id=\"login\" href=\"" + LoginUrl(idp) + "\">Log in</a></p>\n"
           "<p><a id=\"cancel\" href=\"" + CancelUrl() + "\">Cancel</a></p>\n</body></html>\n";
}
