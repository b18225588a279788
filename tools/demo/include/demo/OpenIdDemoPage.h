#pragma once

#include <optional>
#include <string>

// The demo's stand-in for the OpenID providers' authorisation pages: for the
// launcher's "idp" it answers a small page whose "Log in" sends the browser
// to the launcher's callback protocol with a token, and whose "Cancel" sends
// the result a player's refusal gives.
class OpenIdDemoPage {
public:
    static constexpr const char* kCallbackBase = "cis-oidc://callback";
    static constexpr int kCancelled = 103;

    // The page for "line_id" or "twitter"; nothing for another provider.
    static std::optional<std::string> Page(const std::string& idp);
    // The token a login with `idp` hands to the launcher.
    static std::string Token(const std::string& idp);
    static std::string LoginUrl(const std::string& idp);
    static std::string CancelUrl();
};
