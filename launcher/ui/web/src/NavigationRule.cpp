#include "weblogic/NavigationRule.h"

#include "platform/Desktop.h"

NavigationRule::Decision NavigationRule::Decide(const std::string& url, Kind kind) const
{
    switch (kind) {
    case Kind::ServerRedirect:
    case Kind::FrameContent:
        return Decision::Proceed;
    case Kind::Page:
        if (homePage_.empty() || url == homePage_)
            return Decision::Proceed;
        break;
    case Kind::NewWindow:
        break;
    }
    return url.starts_with(kBrowserPagePrefix) ? Decision::Cancel : Decision::OpenInBrowser;
}

bool NavigationRule::BeforeNavigate(const std::string& url, Kind kind) const
{
    const Decision decision = Decide(url, kind);
    if (decision == Decision::OpenInBrowser)
        platform::OpenWithDesktop(url);
    return decision == Decision::Proceed;
}
