/*
 * Builds a repeatable game tree. The constructor picks file names and sizes from a seeded
 * generator and gives each file its own content seed. It writes each file under the server root
 * with ".pat" appended and lists name, MD5 and size in patchlist.txt. Content rebuilds a file's
 * bytes from its seed instead of storing them. Differences checks an install folder against the
 * stored digests, so equal Options give equal trees.
 */
#include "support/GameTree.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "foundation/Crypt/MD5.h"
#include "foundation/Stream/BinaryFileReader.h"
#include "support/TemporaryDirectory.h"

namespace testsupport {
namespace {

void WriteFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// An empty result marks a file that is missing, has another size or fails to read. Reading goes in
// 1 MiB pieces, so large files are never held whole in memory.
std::string FileMD5(const std::string& path, uint64_t expectedSize)
{
    Mirev::Stream::Win32::BinaryFileReader reader(path);
    if (!reader.IsOpen() || reader.GetSize() != expectedSize)
        return {};
    Mirev::Crypt::MD5 md5;
    std::string buffer(1 << 20, '\0');
    for (uint64_t done = 0; done < expectedSize;) {
        const uint64_t n = std::min<uint64_t>(buffer.size(), expectedSize - done);
        if (reader.ReadAll(buffer.data(), n) != Mirev::Stream::kStreamDone)
            return {};
        md5.Update(buffer.data(), n);
        done += n;
    }
    return Mirev::Crypt::MD5::DigestText(md5.Final());
}

}  // namespace

std::string GameTree::File::Uri() const
{
    std::string uri = "/" + name + ".pat";
    // Only spaces are escaped. Each search resumes at the inserted '%', so the replacement is not
    // rescanned; "data/a b" becomes "/data/a%20b.pat".
    for (size_t at = uri.find(' '); at != std::string::npos; at = uri.find(' ', at))
        uri.replace(at, 1, "%20");
    return uri;
}

GameTree::GameTree(const std::string& serverRoot, const Options& options)
{
    // Seeding from options.seed makes names and sizes repeatable between runs.
    std::mt19937 generator(options.seed);
    std::uniform_int_distribution<uint64_t> smallSize(1024, 20 * 1024);
    for (int i = 0; i < options.smallFiles; ++i) {
        File file;
        // Nested folders, and every seventh name with spaces.
        file.name = "data/d" + std::to_string(i % 17) + "/s" + std::to_string(i % 5) + "/" +
                    (i % 7 == 0 ? "file with space " : "file") + std::to_string(i) + ".bin";
        file.size = smallSize(generator);
        files_.push_back(file);
    }
    for (size_t i = 0; i < options.largeFileSizes.size(); ++i) {
        File file;
        file.name = "archive/large " + std::to_string(i) + ".ice";
        file.size = options.largeFileSizes[i];
        files_.push_back(file);
    }

    std::string list;
    // Content seeds run on consecutively from seed * 100000 + 1, so with seed 1 the files get
    // 100001, 100002 and so on, one distinct seed per file.
    unsigned seed = options.seed * 100000;
    for (File& file : files_) {
        file.seed = ++seed;
        const std::string content = Content(file);
        file.md5 = Mirev::Crypt::MD5::Text(content.data(), content.size());
        WriteFile(serverRoot + "/" + file.name + ".pat", content);
        std::string listed = file.name + ".pat";
        // Spaces become '?' only in the listed name; the written file keeps them.
        for (char& c : listed)
            if (c == ' ')
                c = '?';
        // Each list line holds the name, MD5, size and a final "p", separated by tabs.
        list += listed + "\t" + file.md5 + "\t" + std::to_string(file.size) + "\tp\n";
    }
    WriteFile(serverRoot + "/patchlist.txt", list);
}

std::string GameTree::Content(const File& file) const
{
    return RandomBytes(file.size, file.seed);
}

std::vector<std::string> GameTree::Differences(const std::string& installDirectory) const
{
    std::vector<std::string> different;
    // Files are looked up by installed name, without ".pat".
    for (const File& file : files_)
        if (FileMD5(installDirectory + "/" + file.name, file.size) != file.md5)
            different.push_back(file.name);
    return different;
}

}  // namespace testsupport
