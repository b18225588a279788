#pragma once

#include <iconv.h>

#include <map>
#include <string>
#include <string_view>

// Converts text in a Windows code page (932 Shift-JIS, 1252, 65001 UTF-8, ...)
// to UTF-8. A byte that does not decode becomes U+FFFD; an unknown code page
// reads as 1252. Keeps one converter per code page it has met.
class CodePageDecoder {
public:
    CodePageDecoder() = default;
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    std::string Decode(int codePage, std::string_view bytes);

private:
    iconv_t Converter(int codePage);

    std::map<int, iconv_t> converters_;
};
