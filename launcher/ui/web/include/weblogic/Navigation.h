#pragma once

#include <string>
#include <string_view>

// A navigation a web view is about to make, as its rule sees it.
struct Navigation {
    std::string url;
    bool mainFrame = true;   // false: a frame inside the page
    bool redirect = false;   // the server sends a load already under way on
    bool newWindow = false;  // the page asks for a window of its own
    bool byPlayer = false;   // the player's click or key started it
};

// Whether `url` starts with an http or https scheme, in any case.
bool HasWebScheme(std::string_view url);
// Whether `url` has `scheme` (lower case) as its scheme, in any case.
bool HasScheme(std::string_view url, std::string_view scheme);
// The engine's own empty documents of frames: "about:blank", "about:srcdoc".
bool IsEmptyDocument(std::string_view url);

// Notes a navigation that went nowhere, so that an operator can tell why a
// page's link did nothing.
void LogDroppedNavigation(const Navigation& navigation);
