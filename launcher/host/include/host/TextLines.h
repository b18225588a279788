#pragma once

#include <optional>
#include <string_view>
#include <vector>

// The launcher's small text files (settings overrides, server tables, text
// bundles) are all lines of "key=value" written on Windows.

// Every line of `content` without its "\n" and without one trailing "\r". A
// last line without "\n" counts; nothing after a final "\n" does.
std::vector<std::string_view> SplitLines(std::string_view content);

// `text` without spaces, tabs and line breaks on either side.
std::string_view TrimSpace(std::string_view text);

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// The text before the first "=" and after it, both trimmed; nothing when the
// line has no "=" or starts with it.
std::optional<KeyValue> SplitKeyValue(std::string_view line);
