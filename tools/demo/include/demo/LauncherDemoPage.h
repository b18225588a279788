#pragma once

#include <string>

// The operators' launcher page for the demo: a little news and links that
// leave the page (they open in the player's browser, the page stays).
// Served over HTTPS at the paths the launcher asks for.
class LauncherDemoPage {
public:
    // Home pages of the Japanese and the overseas edition, below the web root.
    static constexpr const char* kJapanesePath = "vur/01/";
    static constexpr const char* kOverseasPath = "launcher";

    static std::string HomeHtml(bool overseas);
    static std::string NotesHtml();

    // Writes the pages below `root` ("launcher" as "launcher/index.html");
    // throws std::runtime_error when a file cannot be written.
    static void Write(const std::string& root);
};
