#include "CodePageDecoder.h"

#include <algorithm>
#include <cerrno>

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr int kWesternEuropean = 1252;
constexpr int kUtf8 = 65001;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string IconvName(int codePage)
{
    return codePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codePage);
}

bool IsAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`
// (shortest form, no surrogates, at most U+10FFFF); 0 when there is none.
// iconv lets the old five- and six-byte forms through.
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

CodePageDecoder::~CodePageDecoder()
{
    for (const auto& [codePage, converter] : converters_)
        if (converter != kNoConverter)
            iconv_close(converter);
}

iconv_t CodePageDecoder::Converter(int codePage)
{
    const auto found = converters_.find(codePage);
    if (found != converters_.end())
        return found->second;
    const iconv_t converter = iconv_open("UTF-8", IconvName(codePage).c_str());
    converters_.emplace(codePage, converter);
    return converter;
}

std::string CodePageDecoder::Decode(int codePage, std::string_view bytes)
{
    // Every code page here agrees with ASCII, and most notice text is ASCII.
    if (IsAscii(bytes))
        return std::string(bytes);
    if (codePage == kUtf8)
        return ValidUtf8(bytes);
    iconv_t converter = Converter(codePage);
    if (converter == kNoConverter)
        converter = Converter(kWesternEuropean);
    // Without the system's converters nothing decodes; the text stays UTF-8.
    if (converter == kNoConverter)
        return ValidUtf8(bytes);

    std::string result;
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    // A byte never grows beyond three bytes of UTF-8.
    std::string buffer(3 * bytes.size() + 4, '\0');
    while (inLeft > 0) {
        char* out = buffer.data();
        size_t outLeft = buffer.size();
        const bool failed = iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1);
        const int error = errno;
        result.append(buffer.data(), static_cast<size_t>(out - buffer.data()));
        if (!failed || error == E2BIG)
            continue;
        // Not decodable here, or cut short at the end: one replacement for
        // the byte, then start over behind it.
        result += kReplacement;
        ++in;
        --inLeft;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    return result;
}
