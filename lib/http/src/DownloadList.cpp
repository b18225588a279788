/*
 * Turns list text into DownloadEntry records keyed by name. Each line is split into tab columns:
 * name, decimal size, MD5 text and, optionally, CRC-32 and quick CRC-32. A bad line is named with
 * its reason in the report rather than failing the whole list.
 */
#include "http/DownloadList.h"

#include <charconv>

#include "platform/FileSystem.h"
#include "platform/Url.h"

namespace Mirev::Http {
namespace {

// Always gives at least one part: "" yields one empty part and "a\t\tb" yields "a", "" and "b", so
// columns keep their positions.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

template <class T>
bool ParseDecimal(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // Only the whole text may be the number: empty text, a "+" sign, spaces, trailing characters
    // or an out-of-range value all fail.
    return result.ec == std::errc() && result.ptr == end && !text.empty();
}

// The digest column ends at the first control character.
std::string DigestColumn(const std::string& text)
{
    size_t n = 0;
    while (n < text.size() && static_cast<unsigned char>(text[n]) >= 32)
        ++n;
    return text.substr(0, n);
}

}  // namespace

void ReadDownloadList(const std::string& text, const std::string& baseUrl, const std::set<std::string>& excluded,
                      std::map<std::string, DownloadEntry>& entries, DownloadListReport& report)
{
    for (std::string line : Split(text, '\n')) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> columns = Split(line, '\t');
        // Lines with fewer than three columns, blank ones included, are dropped without a report.
        if (columns.size() < 3)
            continue;
        const std::string& name = columns[0];
        // Excluded names and names already in `entries`, including those from an earlier list, are
        // skipped without a report, so the first line of a name wins.
        if (excluded.count(name) || entries.count(name))
            continue;

        DownloadEntry entry;
        entry.name = name;
        const auto relative = platform::SafeRelativePath(name);
        if (!relative) {
            report.rejected.push_back(name + ": the name leaves the target directory");
            continue;
        }
        entry.relativePath = *relative;
        if (!ParseDecimal(columns[1], entry.size)) {
            report.rejected.push_back(name + ": the size is not a number");
            continue;
        }
        entry.md5 = DigestColumn(columns[2]);
        // A fourth column must parse even when it is empty, so a trailing tab after the digest
        // rejects the line.
        if (columns.size() > 3 && !ParseDecimal(columns[3], entry.crc)) {
            report.rejected.push_back(name + ": the CRC-32 is not a number");
            continue;
        }
        if (columns.size() > 4) {
            if (!ParseDecimal(columns[4], entry.quickCrc)) {
                report.rejected.push_back(name + ": the quick CRC-32 is not a number");
                continue;
            }
            // One line with a fifth column turns on CRC mode for the whole report.
            report.crcMode = true;
        }
        // A space or "%" in a name would make the URL invalid or mean another file.
        entry.url = baseUrl + platform::EscapeUrlPath(name);
        entries.emplace(name, std::move(entry));
    }
}

}  // namespace Mirev::Http
