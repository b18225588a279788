/*
 * Holds the text tests on addresses that the navigation rule relies on, and the line that reports
 * a dropped navigation on standard error.
 */
#include "weblogic/Navigation.h"

#include <cctype>
#include <cstdio>

bool HasScheme(std::string_view url, std::string_view scheme)
{
    // The scheme must be followed directly by ':'. For "http", "HTTP:x" passes, but "https:x"
    // fails because index 4 holds 's'.
    if (url.size() <= scheme.size() || url[scheme.size()] != ':')
        return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    return true;
}

bool HasWebScheme(std::string_view url)
{
    return HasScheme(url, "http") || HasScheme(url, "https");
}

bool IsEmptyDocument(std::string_view url)
{
    return url == "about:blank" || url == "about:srcdoc";
}

void LogDroppedNavigation(const Navigation& navigation)
{
    // Enough of the address to recognise it; a long one may carry a token.
    constexpr size_t kShown = 120;
    // At most 120 characters are printed; a trailing "..." shows that more was cut.
    const std::string_view url = std::string_view(navigation.url).substr(0, kShown);
    std::fprintf(stderr, "zarnlauncher: web page navigation dropped (%s%s%s): %.*s%s\n",
                 navigation.mainFrame ? "page" : "frame", navigation.redirect ? ", redirect" : "",
                 navigation.byPlayer ? ", by the player" : "", static_cast<int>(url.size()), url.data(),
                 navigation.url.size() > kShown ? "..." : "");
    // Flushed so that each line appears at once.
    std::fflush(stderr);
}
