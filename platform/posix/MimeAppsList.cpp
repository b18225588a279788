/*
 * Holds a MIME apps list as its lines, so edits keep comments, order and unrelated sections as
 * they were. Every lookup and edit finds its entries through DefaultLines, which collects the
 * matching keys in all [Default Applications] sections. Text joins the lines back together, ending
 * each with a newline.
 */
#include "MimeAppsList.h"

#include <cstddef>
#include <string_view>
#include <utility>

namespace platform::detail {
namespace {

constexpr std::string_view kDefaultSection = "[Default Applications]";

std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsSectionHeader(std::string_view line)
{
    return Trimmed(line).starts_with('[');
}

// The key and value of "key=value"; an empty key for other lines.
std::pair<std::string_view, std::string_view> KeyAndValue(std::string_view line)
{
    const size_t equals = line.find('=');
    // Comment lines are skipped even when they contain =; for other lines the key ends at the
    // first =.
    if (equals == std::string_view::npos || Trimmed(line).starts_with('#'))
        return {};
    return {Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1))};
}

}  // namespace

MimeAppsList::MimeAppsList(const std::string& text)
{
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines_.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // A final newline adds no empty line, and Text ends each line with one, so "a\nb\n" comes
        // back unchanged; text without a final newline gains one.
        start = end == std::string::npos ? text.size() : end + 1;
    }
}

std::vector<size_t> MimeAppsList::DefaultLines(const std::string& mimeType) const
{
    std::vector<size_t> matches;
    bool inDefaults = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        // Headers must match exactly after trimming, and every section of that name counts, not
        // just the first.
        if (IsSectionHeader(lines_[i]))
            inDefaults = Trimmed(lines_[i]) == kDefaultSection;
        else if (inDefaults && KeyAndValue(lines_[i]).first == mimeType)
            matches.push_back(i);
    }
    return matches;
}

void MimeAppsList::EraseLine(size_t index)
{
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string MimeAppsList::Default(const std::string& mimeType) const
{
    const std::vector<size_t> lines = DefaultLines(mimeType);
    if (lines.empty())
        return {};
    const std::string_view value = KeyAndValue(lines_[lines.front()]).second;
    // Only the first listed id is returned: "a.desktop;b.desktop;" gives "a.desktop".
    return std::string(Trimmed(value.substr(0, value.find(';'))));
}

void MimeAppsList::SetDefault(const std::string& mimeType, const std::string& desktopId)
{
    const std::string line = mimeType + "=" + desktopId;
    const std::vector<size_t> existing = DefaultLines(mimeType);
    if (!existing.empty()) {
        // Readers take the first entry for a type, so only one may stay.
        for (size_t i = existing.size() - 1; i > 0; --i)
            EraseLine(existing[i]);
        lines_[existing.front()] = line;
        return;
    }
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (Trimmed(lines_[i]) == kDefaultSection) {
            // With no entry yet, the line goes right after the first matching section header.
            lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(i + 1), line);
            return;
        }
    }
    // With no such section at all, a blank line separates the new section from the nonblank
    // content before it.
    if (!lines_.empty() && !Trimmed(lines_.back()).empty())
        lines_.emplace_back();
    lines_.emplace_back(kDefaultSection);
    lines_.push_back(line);
}

bool MimeAppsList::RemoveDefault(const std::string& mimeType, const std::string& desktopId)
{
    const std::vector<size_t> existing = DefaultLines(mimeType);
    bool removed = false;
    for (auto it = existing.rbegin(); it != existing.rend(); ++it) {
        // The whole trimmed value must equal desktopId, so a line listing several ids is kept;
        // walking backward keeps the remaining indices valid.
        if (KeyAndValue(lines_[*it]).second == desktopId) {
            EraseLine(*it);
            removed = true;
        }
    }
    return removed;
}

std::string MimeAppsList::Text() const
{
    std::string text;
    for (const std::string& line : lines_)
        text += line + '\n';
    return text;
}

}  // namespace platform::detail
