#pragma once

#include <array>
#include <string>

#include "weblogic/Navigation.h"

// The before-navigate rule of the OpenID browser window. The provider's
// pages on the web stay in the window. Pages that have no business inside
// it (the maker's privacy policy, the player site, the provider's sign-up)
// open in the player's default browser when the player clicked them. The
// provider's final redirect to the "cis-oidc" protocol goes to the desktop,
// which starts the protocol's handler as the system would. Every other
// scheme is dropped.
class OpenIdNavigationRule {
public:
    enum class Decision { Proceed, OpenInBrowser, HandOver, Drop };

    static constexpr const char* kCallbackScheme = "cis-oidc";

    // URLs containing one of `fragments` leave the window; an empty
    // fragment matches nothing.
    explicit OpenIdNavigationRule(std::array<std::string, 3> fragments);

    Decision Decide(const Navigation& navigation) const;

    // Decides, hands the URL to the desktop or logs the drop when so
    // decided, and answers the decision.
    Decision BeforeNavigate(const Navigation& navigation) const;

private:
    std::array<std::string, 3> fragments_;
};
