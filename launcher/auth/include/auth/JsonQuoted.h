#pragma once

#include <string>
#include <string_view>

// `text` as a JSON string literal with its quotes: quote and backslash
// escaped, control characters as \uXXXX, every other byte (UTF-8 included)
// as it is.
std::string JsonQuoted(std::string_view text);
