#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a skin bitmap is for, which decides how it is painted and whether
// its label shows: a background is a dialog's, with its label as the title in
// its header; a window is the title column of a two-part window, with the
// game's name and its label under it; a panel (a framed sheet) and a
// backdrop (a window's plain part) lie under controls and carry no text;
// artwork is a picture with the game's name; an icon is a window icon,
// square, painted at every icon size up to its own with its label as its
// sign; the rest are button faces with their label.
enum class SkinRole { Background, Window, Panel, Backdrop, Artwork, Normal, Hover, Pressed, Focus, Disabled, Icon };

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
// blank lines and lines starting with '#' are skipped. Bad lines, icons that
// are not square and repeated numbers are reported with their line number and
// left out. Icons and bitmaps are numbered apart, as a resource file numbers
// them, so an icon may share its number with a bitmap.
class SkinList {
public:
    static SkinList Parse(std::string_view content);

    const std::vector<SkinEntry>& Entries() const { return entries_; }
    const std::vector<std::string>& Errors() const { return errors_; }
    // The bitmap (not the icon) of that number, or the icon with `icon`.
    const SkinEntry* Find(int number, bool icon = false) const;

private:
    std::vector<SkinEntry> entries_;
    std::vector<std::string> errors_;
};
