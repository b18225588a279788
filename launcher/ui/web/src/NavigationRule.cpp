/*
 * Decide picks one outcome per navigation by running checks in a fixed order, and the first check
 * that matches wins. BeforeNavigate acts on that outcome: OpenInBrowser hands the address to the
 * desktop, Drop is logged, and Cancel passes silently.
 */
#include "weblogic/NavigationRule.h"

#include "platform/Desktop.h"

NavigationRule::Decision NavigationRule::Decide(const Navigation& n) const
{
    if (n.url.starts_with(kBrowserPagePrefix))
        return Decision::Cancel;
    const bool web = HasWebScheme(n.url);
    if (n.newWindow)
        return web && n.byPlayer ? Decision::OpenInBrowser : Decision::Drop;
    // Other schemes would reach the desktop through the engine's own
    // handling of unknown protocols, or show local files.
    if (!web && !(IsEmptyDocument(n.url) && !n.mainFrame))
        return Decision::Drop;
    // Only http, https or an empty frame document gets this far; a redirect to another scheme was
    // dropped above.
    if (n.redirect)
        return Decision::Proceed;
    if (!n.mainFrame)
        return web && n.byPlayer ? Decision::OpenInBrowser : Decision::Proceed;
    if (homePage_.empty() || n.url == homePage_)
        return Decision::Proceed;
    // Example: a click on "/other.html" in the main frame opens in the browser, while the same
    // address set by a script is dropped.
    return web && n.byPlayer ? Decision::OpenInBrowser : Decision::Drop;
}

NavigationRule::Decision NavigationRule::BeforeNavigate(const Navigation& navigation) const
{
    const Decision decision = Decide(navigation);
    if (decision == Decision::OpenInBrowser)
        platform::OpenWithDesktop(navigation.url);
    else if (decision == Decision::Drop)
        LogDroppedNavigation(navigation);
    return decision;
}
