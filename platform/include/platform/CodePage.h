#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Converts text in a Windows code page (932 Shift-JIS, 1252, 10000 Mac
// Roman, ...) to UTF-8 with the system's converters, keeping one per code
// page it has met. One object per thread.
class CodePageConverter {
public:
    CodePageConverter() = default;
    ~CodePageConverter();
    CodePageConverter(const CodePageConverter&) = delete;
    CodePageConverter& operator=(const CodePageConverter&) = delete;

    // Nothing when the system has no converter for `codePage`. Otherwise
    // the text, each byte that does not decode (and a sequence cut short at
    // the end) replaced by U+FFFD.
    std::optional<std::string> ToUtf8(int codePage, std::string_view bytes);

private:
    // The system's converter, or nothing usable; never dereferenced here.
    void* Converter(int codePage);

    std::map<int, void*> converters_;
};

}  // namespace platform
