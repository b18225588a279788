#pragma once

#include <array>
#include <string>

// The before-navigate rule of the OpenID browser window. Pages that have no
// business inside the login window (the maker's privacy policy, the player
// site, the provider's sign-up) open in the player's default browser; the
// provider's final redirect to the "cis-oidc" protocol goes to the desktop,
// which starts the protocol's handler as the system would. Both are
// cancelled in the window.
class OpenIdNavigationRule {
public:
    enum class Decision { Proceed, OpenWithDesktop };

    static constexpr const char* kCallbackScheme = "cis-oidc";

    // URLs containing one of `fragments` leave the window; an empty
    // fragment matches nothing.
    explicit OpenIdNavigationRule(std::array<std::string, 3> fragments);

    Decision Decide(const std::string& url) const;

    // Decides, hands the URL to the desktop when so decided, and answers
    // whether the navigation may go on.
    bool BeforeNavigate(const std::string& url) const;

private:
    std::array<std::string, 3> fragments_;
};
