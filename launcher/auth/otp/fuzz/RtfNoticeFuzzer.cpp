// The notice file is read as it comes: any bytes must give some text without
// a crash, an overread or a runaway, and what comes out must be fit to show.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "otplogic/RtfReader.h"

namespace {

bool IsUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

bool IsWebLink(std::string_view link)
{
    std::string scheme(link.substr(0, 8));
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return scheme.starts_with("http://") || scheme.starts_with("https://");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    for (const NoticeRun& run : RtfReader::Read(document)) {
        // Runs are never empty, always UTF-8, and link only to web addresses.
        if (run.text.empty() || !IsUtf8(run.text) || !IsUtf8(run.link))
            std::abort();
        if (!run.link.empty() && !IsWebLink(run.link))
            std::abort();
    }
    return 0;
}
