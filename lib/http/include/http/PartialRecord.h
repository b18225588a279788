#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Mirev::Http {

// What a kept, unfinished download is: the file it belongs to (its size and
// digest as the list gives them), the server's validator for If-Range and
// how many of its bytes are flushed. The bytes live in "NAME.zarn-partial"
// beside the file, the record in "NAME.zarn-partial.rec"; the record never
// claims more than is on the disk, so the next attempt continues from there.
struct PartialRecord {
    uint64_t size = 0;
    std::string digest;
    std::string validator;  // empty when the server gave none
    uint64_t bytes = 0;

    bool SameFile(uint64_t fileSize, const std::string& fileDigest) const
    {
        return size == fileSize && digest == fileDigest;
    }
    // Whether the next download of that file goes on from here, with
    // `onDisk` bytes in the part: bytes past the record were never flushed.
    bool Continues(uint64_t fileSize, const std::string& fileDigest, uint64_t onDisk) const
    {
        return SameFile(fileSize, fileDigest) && bytes < size && bytes <= onDisk;
    }

    std::string Text() const;
    static std::optional<PartialRecord> Parse(const std::string& text);

    // root/relative is the file itself; the record is written to a temporary
    // name, flushed and renamed over the old one, never following a link.
    bool Save(const std::string& root, const std::string& relative) const;
    static std::optional<PartialRecord> Load(const std::string& root, const std::string& relative);
    // The bytes the next download of root/relative takes from its part;
    // 0 when there is no part it can go on from.
    static uint64_t KeptBytes(const std::string& root, const std::string& relative, uint64_t fileSize,
                              const std::string& fileDigest);
    // Removes the kept bytes and the record of root/relative.
    static void Remove(const std::string& root, const std::string& relative);

    static std::string PartialName(const std::string& relative);
    static std::string RecordName(const std::string& relative);
    // The file a partial or record name belongs to; nothing for other names.
    static std::optional<std::string> FileOf(const std::string& name);
};

}  // namespace Mirev::Http
