#pragma once

#include <string>
#include <string_view>

#include "platform/CodePage.h"

// Converts text in a Windows code page (932 Shift-JIS, 1252, 65001 UTF-8, ...)
// to UTF-8. A byte that does not decode becomes U+FFFD; an unknown code page
// reads as 1252.
class CodePageDecoder {
public:
    std::string Decode(int codePage, std::string_view bytes);

private:
    platform::CodePageConverter converter_;
};
