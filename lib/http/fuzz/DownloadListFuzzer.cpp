// Download lists come from the network: any bytes must give entries that stay
// inside their folder, or rejections, without a crash or an overread.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "http/DownloadList.h"

using Mirev::Http::DownloadEntry;
using Mirev::Http::DownloadListReport;

namespace {

constexpr char kBaseUrl[] = "http://patch.test/launcher/";

// Independent of the platform's check: no absolute path, no empty, "." or
// ".." part, no drive or stream, whichever separator the list used.
bool StaysInside(const std::string& path)
{
    if (path.empty() || path.find(':') != std::string::npos || path.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// The URL's part after the base: nothing a URL path cannot carry as it is
// (blanks, "?", "#", "\\", controls, bytes above 0x7F), and "%" only as an
// escape; decoded, it is the name again, so it asks for that file and no other.
bool PathNamesFile(const std::string& path, const std::string& name)
{
    std::string decoded;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c == '%') {
            const std::string hex = path.substr(i + 1, 2);
            if (hex.size() != 2 || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos)
                return false;
            decoded += static_cast<char>(std::stoi(hex, nullptr, 16));
            i += 2;
        } else if (c <= ' ' || c >= 0x7F || c == '?' || c == '#' || c == '\\') {
            return false;
        } else {
            decoded += static_cast<char>(c);
        }
    }
    return decoded == name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::set<std::string> excluded = {"zarnlauncher.exe", "data/skip.dat"};
    std::map<std::string, DownloadEntry> entries;
    DownloadListReport report;
    Mirev::Http::ReadDownloadList(text, kBaseUrl, excluded, entries, report);

    size_t lines = 1;
    for (const char c : text)
        lines += c == '\n';
    if (entries.size() + report.rejected.size() > lines)
        std::abort();
    for (const auto& [name, entry] : entries) {
        if (name != entry.name || excluded.count(name) || !StaysInside(entry.relativePath) ||
            !entry.url.starts_with(kBaseUrl) || !PathNamesFile(entry.url.substr(sizeof kBaseUrl - 1), name) || name.find('\n') != std::string::npos || name.find('\t') != std::string::npos)
            std::abort();
        for (const char c : entry.md5)
            if (static_cast<unsigned char>(c) < 32)
                std::abort();
    }

    // Reading the same list again adds nothing and keeps what the first
    // reading took; a rejected line whose name a later line took is skipped now.
    const std::map<std::string, DownloadEntry> first = entries;
    DownloadListReport again;
    Mirev::Http::ReadDownloadList(text, kBaseUrl, excluded, entries, again);
    if (entries.size() != first.size() || again.rejected.size() > report.rejected.size())
        std::abort();
    for (const auto& [name, entry] : first)
        if (entries.at(name).url != entry.url || entries.at(name).size != entry.size)
            std::abort();
    return 0;
}
