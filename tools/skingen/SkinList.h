#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a skin bitmap is for, which decides how it is painted.
// A panel is a background that a window draws controls over.
enum class SkinRole { Background, Panel, Normal, Hover, Pressed, Focus, Disabled };

struct SkinEntry {
    int number = 0;
    int width = 0;
    int height = 0;
    SkinRole role = SkinRole::Background;
    std::string label;
    std::string englishLabel;
};

// The list of skin bitmaps (resources/skin/bitmaps.txt): one line per
// number, "number<TAB>width<TAB>height<TAB>role<TAB>label<TAB>English label";
// blank lines and lines starting with '#' are skipped. Bad lines and repeated
// numbers are reported with their line number and left out.
class SkinList {
public:
    static SkinList Parse(std::string_view content);

    const std::vector<SkinEntry>& Entries() const { return entries_; }
    const std::vector<std::string>& Errors() const { return errors_; }
    const SkinEntry* Find(int number) const;

private:
    std::vector<SkinEntry> entries_;
    std::vector<std::string> errors_;
};
