/*
 * Classifies each navigation of the OpenID window and acts on the outcome. The callback scheme
 * goes to the desktop. Listed fragments open in the browser, and only on the player's web click.
 * Other web or empty-document URLs load, and anything else is dropped and logged.
 */
#include "openidlogic/OpenIdNavigationRule.h"

#include "platform/Desktop.h"

OpenIdNavigationRule::OpenIdNavigationRule(std::array<std::string, 3> fragments) : fragments_(std::move(fragments)) {}

OpenIdNavigationRule::Decision OpenIdNavigationRule::Decide(const Navigation& n) const
{
    // The provider ends the login with a redirect or a script, never a click.
    if (HasScheme(n.url, kCallbackScheme))
        return Decision::HandOver;
    const bool web = HasWebScheme(n.url);
    for (const std::string& fragment : fragments_)
        if (!fragment.empty() && n.url.find(fragment) != std::string::npos)
            return web && n.byPlayer ? Decision::OpenInBrowser : Decision::Drop;
    return web || IsEmptyDocument(n.url) ? Decision::Proceed : Decision::Drop;
}

OpenIdNavigationRule::Decision OpenIdNavigationRule::BeforeNavigate(const Navigation& navigation) const
{
    const Decision decision = Decide(navigation);
    if (decision == Decision::OpenInBrowser || decision == Decision::HandOver)
        platform::OpenWithDesktop(navigation.url);
    else if (decision == Decision::Drop)
        LogDroppedNavigation(navigation);
    return decision;
}
