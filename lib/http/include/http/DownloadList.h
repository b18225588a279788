#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Mirev::Http {

// One file of a download list.
struct DownloadEntry {
    std::string name;          // as the list writes it
    std::string relativePath;  // the same, safe to join below a directory
    uint64_t size = 0;
    std::string md5;           // hexadecimal as the list has it, in either case
    uint32_t crc = 0;          // CRC-32 of the whole file
    uint32_t quickCrc = 0;     // CRC-32 of the first 16384 bytes of an archive
    std::string url;           // base URL + name
};

// What reading a list found besides its entries.
struct DownloadListReport {
    bool crcMode = false;                // some line had a fifth column
    std::vector<std::string> rejected;   // "name: reason" of lines never used
};

// Reads the lines of a download list ("name<TAB>size<TAB>md5[<TAB>crc[<TAB>quick crc]]",
// CR LF or LF) into `entries`. Lines with fewer than three columns, excluded
// names and names already present are skipped; lines whose name could leave
// the target directory or whose size is not a number are rejected.
void ReadDownloadList(const std::string& text, const std::string& baseUrl, const std::set<std::string>& excluded,
                      std::map<std::string, DownloadEntry>& entries, DownloadListReport& report);

}  // namespace Mirev::Http
