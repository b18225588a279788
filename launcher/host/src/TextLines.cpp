/*
 * Splits Windows-style text into lines and key/value pairs. The results are views into the
 * caller's buffer, so that buffer must outlive them.
 */
#include "host/TextLines.h"

std::vector<std::string_view> SplitLines(std::string_view content)
{
    std::vector<std::string_view> lines;
    while (!content.empty()) {
        const auto end = content.find('\n');
        std::string_view line = content.substr(0, end);
        // Example: "a\r\nb\n" gives "a" and "b". After the last "\n" the content is empty and the
        // loop stops, so no empty final line is added.
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

std::string_view TrimSpace(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    // Spans from the first to the last non-space character. Text that is all spaces returns empty
    // from the check above.
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::optional<KeyValue> SplitKeyValue(std::string_view line)
{
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return std::nullopt;
    return KeyValue{TrimSpace(line.substr(0, equals)), TrimSpace(line.substr(equals + 1))};
}
