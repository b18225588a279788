#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The regular files of a POSIX tar archive ("ustar", as `cmake -E tar
// --format=paxr` and `tar --format=ustar` write it) held in memory, by their
// path inside the archive. Directories and other entries are skipped. Names
// must fit the header: extended headers that would rename the next entry
// (pax or GNU long names) are not read, and make the archive unreadable.
class TarArchive {
public:
    // True when `bytes` start with a tar header.
    static bool LooksLikeArchive(std::string_view bytes);

    // Nothing when a header is damaged (its checksum or size), names an entry
    // from an extended header, or the archive is cut short (inside a file or
    // before its end blocks).
    static std::optional<TarArchive> Parse(std::string_view bytes);

    const std::map<std::string, std::string>& Files() const { return files_; }

private:
    std::map<std::string, std::string> files_;
};
