#include "CodePageDecoder.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kWesternEuropean = 1252;
constexpr int kUtf8 = 65001;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`
// (shortest form, no surrogates, at most U+10FFFF); 0 when there is none.
// Some converters let the old five- and six-byte forms through.
size_t Utf8SequenceLength(std::string_view bytes)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

std::string ValidUtf8(std::string_view bytes)
{
    std::string result;
    while (!bytes.empty()) {
        const size_t length = Utf8SequenceLength(bytes);
        if (length == 0)
            result += kReplacement;
        else
            result += bytes.substr(0, length);
        bytes.remove_prefix(length == 0 ? 1 : length);
    }
    return result;
}

}  // namespace

std::string CodePageDecoder::Decode(int codePage, std::string_view bytes)
{
    // Every code page here agrees with ASCII, and most notice text is ASCII.
    if (IsAscii(bytes))
        return std::string(bytes);
    if (codePage == kUtf8)
        return ValidUtf8(bytes);
    if (auto text = converter_.ToUtf8(codePage, bytes))
        return std::move(*text);
    if (auto text = converter_.ToUtf8(kWesternEuropean, bytes))
        return std::move(*text);
    // Without the system's converters nothing decodes; the text stays UTF-8.
    return ValidUtf8(bytes);
}
