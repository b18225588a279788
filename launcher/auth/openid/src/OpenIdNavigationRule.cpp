#include "openidlogic/OpenIdNavigationRule.h"

#include <cctype>
#include <string_view>

#include "platform/Desktop.h"

namespace {

// Schemes are case-insensitive; the engine may report either case.
bool HasScheme(std::string_view url, std::string_view scheme)
{
    if (url.size() <= scheme.size() || url[scheme.size()] != ':')
        return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    return true;
}

}  // namespace

OpenIdNavigationRule::OpenIdNavigationRule(std::array<std::string, 3> fragments) : fragments_(std::move(fragments)) {}

OpenIdNavigationRule::Decision OpenIdNavigationRule::Decide(const std::string& url) const
{
    for (const std::string& fragment : fragments_)
        if (!fragment.empty() && url.find(fragment) != std::string::npos)
            return Decision::OpenWithDesktop;
    return HasScheme(url, kCallbackScheme) ? Decision::OpenWithDesktop : Decision::Proceed;
}

bool OpenIdNavigationRule::BeforeNavigate(const std::string& url) const
{
    if (Decide(url) == Decision::Proceed)
        return true;
    platform::OpenWithDesktop(url);
    return false;
}
