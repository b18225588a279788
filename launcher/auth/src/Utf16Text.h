#pragma once

#include <string>
#include <string_view>

// The shared memory keeps the callback URL as UTF-16, as the other launcher
// process expects it. Broken sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
