#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A generated game as a patch server publishes it: every file as
// "<root>/<name>.pat" and the list "<root>/patchlist.txt" (MD5 digests,
// spaces in names written as '?'). Contents are pseudo-random by file, so
// they can be made again instead of being kept in memory.
class GameTree {
public:
    struct Options {
        int smallFiles = 2000;                 // 1 to 20 KiB each, in nested folders
        std::vector<uint64_t> largeFileSizes;  // files that take split transfers
        unsigned seed = 1;
    };
    struct File {
        std::string name;  // installed name, '/' between folders
        uint64_t size = 0;
        unsigned seed = 0;
        std::string md5;
        std::string Uri() const;  // the request path below the server root, escaped
    };

    GameTree(const std::string& serverRoot, const Options& options);

    const std::vector<File>& Files() const { return files_; }
    std::string Content(const File& file) const;

    // The listed files missing from `installDirectory` or different there.
    std::vector<std::string> Differences(const std::string& installDirectory) const;

private:
    std::vector<File> files_;
};

}  // namespace testsupport
