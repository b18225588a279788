/*
 * Converts text in a numbered code page to UTF-8 through iconv, keeping one iconv descriptor per
 * code page for the life of the CodePageConverter. Converter opens a descriptor on first use and
 * caches it, so each code page is opened once. ToUtf8 feeds the bytes through that descriptor and
 * writes kReplacement in place of each byte iconv cannot decode, so a result comes back for any
 * input once a converter exists.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>

namespace platform {
namespace {

// The value iconv_open returns on failure; it is also what the cache keeps for a code page iconv
// does not know.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string IconvName(int codePage)
{
    // 1252 gives "CP1252"; only 10000 is spelled as a name instead.
    return codePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codePage);
}

}  // namespace

CodePageConverter::~CodePageConverter()
{
    for (const auto& [codePage, converter] : converters_)
        if (converter != kNoConverter)
            iconv_close(converter);
}

void* CodePageConverter::Converter(int codePage)
{
    const auto found = converters_.find(codePage);
    if (found != converters_.end())
        return found->second;
    // A failed open is cached too, so an unknown code page is not retried on every call; the
    // destructor skips these entries.
    const iconv_t converter = iconv_open("UTF-8", IconvName(codePage).c_str());
    converters_.emplace(codePage, converter);
    return converter;
}

std::optional<std::string> CodePageConverter::ToUtf8(int codePage, std::string_view bytes)
{
    const iconv_t converter = Converter(codePage);
    if (converter == kNoConverter)
        return std::nullopt;

    std::string result;
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    // A byte never grows beyond three bytes of UTF-8.
    std::string buffer(3 * bytes.size() + 4, '\0');
    while (inLeft > 0) {
        char* out = buffer.data();
        size_t outLeft = buffer.size();
        // errno is copied at once because the append below may allocate and change it.
        const bool failed = iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1);
        const int error = errno;
        result.append(buffer.data(), static_cast<size_t>(out - buffer.data()));
        // E2BIG only means the buffer filled; the loop goes round again with the bytes left, and a
        // clean finish leaves inLeft at 0.
        if (!failed || error == E2BIG)
            continue;
        // Not decodable here, or cut short at the end: one replacement for
        // the byte, then start over behind it.
        result += kReplacement;
        ++in;
        --inLeft;
        // Resets the descriptor's shift state so the skipped byte leaves no half-read sequence
        // behind.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    return result;
}

}  // namespace platform
