/*
 * Parses skin bitmap list text line by line into entries, keeping one error message per rejected
 * line and going on instead of stopping. Each line is split at tabs and its number, size and role
 * are checked in turn; an accepted line is then rejected if it is a non-square icon or repeats a
 * number already taken, which Find decides separately for icons and for other bitmaps.
 */
#include "SkinList.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

// Bitmaps larger than this are typing mistakes, not windows.
constexpr int kLargestSide = 4096;

// Every tab starts a new field, so empty fields are kept: "a\t\tb" gives three fields, a trailing
// tab gives an empty last field, and a line without a tab is one field.
std::vector<std::string_view> SplitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // With no tab left, npos as the length takes the rest of the line.
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// from_chars must use up the whole text, so "", " 12", "+12" and "12x" are refused, as are values
// out of int's range and outside lowest..highest.
std::optional<int> ParseNumber(std::string_view text, int lowest, int highest)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// An exact, case-sensitive match; "Icon" or "button" gives no role.
std::optional<SkinRole> ParseRole(std::string_view text)
{
    constexpr std::pair<std::string_view, SkinRole> roles[] = {
        {"background", SkinRole::Background}, {"window", SkinRole::Window},     {"panel", SkinRole::Panel},
        {"backdrop", SkinRole::Backdrop},     {"artwork", SkinRole::Artwork},   {"normal", SkinRole::Normal},
        {"hover", SkinRole::Hover},           {"pressed", SkinRole::Pressed},   {"focus", SkinRole::Focus},
        {"disabled", SkinRole::Disabled},     {"icon", SkinRole::Icon},
    };
    for (const auto& [name, role] : roles) {
        if (name == text)
            return role;
    }
    return std::nullopt;
}

}  // namespace

SkinList SkinList::Parse(std::string_view content)
{
    SkinList list;
    int lineNumber = 0;
    // A last line without a newline is still parsed; a CR before each newline is dropped below, so
    // CRLF text parses alike.
    while (!content.empty()) {
        const size_t newline = content.find('\n');
        std::string_view line = content.substr(0, newline);
        content = newline == std::string_view::npos ? std::string_view() : content.substr(newline + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;

        const auto fields = SplitTabs(line);
        // Each field is checked only if the one before passed, so an empty role means any of the
        // six-field count, number, width, height or role failed; the two labels are taken as free
        // text.
        const auto number = fields.size() == 6 ? ParseNumber(fields[0], 1, 65535) : std::nullopt;
        const auto width = number ? ParseNumber(fields[1], 1, kLargestSide) : std::nullopt;
        const auto height = width ? ParseNumber(fields[2], 1, kLargestSide) : std::nullopt;
        const auto role = height ? ParseRole(fields[3]) : std::nullopt;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (!role) {
            list.errors_.push_back(where +
                                   "expected number, width, height, role, label and English label separated by tabs");
            continue;
        }
        const bool icon = *role == SkinRole::Icon;
        if (icon && *width != *height) {
            list.errors_.push_back(where + "icon " + std::to_string(*number) + " is not square");
            continue;
        }
        // Only entries accepted earlier of the same kind count, so the first line with a number
        // wins, while a bitmap and an icon may share a number.
        if (list.Find(*number, icon) != nullptr) {
            list.errors_.push_back(where + (icon ? "icon " : "bitmap ") + std::to_string(*number) +
                                   " is listed twice");
            continue;
        }
        list.entries_.push_back({*number, *width, *height, *role, std::string(fields[4]), std::string(fields[5])});
    }
    return list;
}

const SkinEntry* SkinList::Find(int number, bool icon) const
{
    // A linear search over the accepted entries, in list order.
    const auto found = std::find_if(entries_.begin(), entries_.end(), [number, icon](const SkinEntry& entry) {
        return entry.number == number && (entry.role == SkinRole::Icon) == icon;
    });
    return found == entries_.end() ? nullptr : &*found;
}
