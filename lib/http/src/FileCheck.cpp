/*
 * Both digests share one reading loop, Digest, which feeds buffer-sized reads to an update
 * callback and gives up on a failed read or a set stop flag. The public digest functions only pick
 * the hash and pass no stop flag. FileMatchesEntry opens the file itself for the size check and
 * the archive header, and the digest then reopens it by path.
 */
#include "http/FileCheck.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/Crypt/Crc32.h"
#include "foundation/Crypt/DigestText.h"
#include "foundation/Crypt/MD5.h"
#include "foundation/Stream/BinaryFileReader.h"

namespace Mirev::Http {
namespace {

constexpr uint64_t kMinBuffer = 64 * 1024;
constexpr uint64_t kMaxBuffer = 1024 * 1024;
constexpr uint64_t kArchiveCheckedBytes = 16384;

// (size / 64 KiB + 1) x 64 KiB, at most 1 MiB; halved while allocation fails.
std::vector<unsigned char> CheckBuffer(uint64_t fileSize)
{
    // A 100 KiB file gives (1 + 1) x 64 KiB = 128 KiB, an empty file still gets 64 KiB, and any
    // file from 960 KiB up gets 1 MiB.
    uint64_t size = std::min(kMaxBuffer, (fileSize / kMinBuffer + 1) * kMinBuffer);
    for (;;) {
        try {
            return std::vector<unsigned char>(size);
        } catch (const std::bad_alloc&) {
            // Below 64 KiB the bad_alloc is rethrown, and nothing in this file catches it.
            if (size / 2 < kMinBuffer)
                throw;
            size /= 2;
        }
    }
}

// A big file takes seconds to read; `stop` lets a cancelled run end between
// two buffers.
template <class Update>
bool Digest(const std::string& path, uint64_t limit, Update&& update, const std::atomic<bool>* stop = nullptr)
{
    Stream::Win32::BinaryFileReader reader(path);
    if (!reader.IsOpen())
        return false;
    // Reading is bounded by the size seen at open, capped by `limit`, and the buffer is sized to
    // that bound rather than to the whole file.
    const uint64_t length = std::min(reader.GetSize(), limit);
    std::vector<unsigned char> buffer = CheckBuffer(length);
    for (uint64_t done = 0; done < length;) {
        // A stop returns false just like a failed read, so callers cannot tell the two apart.
        if (stop && *stop)
            return false;
        const uint64_t n = std::min<uint64_t>(buffer.size(), length - done);
        if (reader.ReadAll(buffer.data(), n) != Stream::kStreamDone)
            return false;
        update(buffer.data(), static_cast<size_t>(n));
        done += n;
    }
    return true;
}

std::optional<std::string> Md5Text(const std::string& path, const std::atomic<bool>* stop)
{
    Crypt::MD5 md5;
    if (!Digest(path, UINT64_MAX, [&md5](const void* data, size_t n) { md5.Update(data, n); }, stop))
        return std::nullopt;
    return Crypt::MD5::DigestText(md5.Final());
}

std::optional<uint32_t> Crc32Of(const std::string& path, uint64_t limit, const std::atomic<bool>* stop)
{
    Crypt::Crc32 crc;
    if (!Digest(path, limit, [&crc](const void* data, size_t n) { crc.Update(data, n); }, stop))
        return std::nullopt;
    return crc.Value();
}

}  // namespace

std::optional<std::string> FileMD5Text(const std::string& path)
{
    return Md5Text(path, nullptr);
}

std::optional<uint32_t> FileCrc32(const std::string& path, uint64_t limit)
{
    return Crc32Of(path, limit, nullptr);
}

bool FileMatchesEntry(const std::string& path, const DownloadEntry& entry, bool crcMode,
                      const std::atomic<bool>* stop)
{
    Stream::Win32::BinaryFileReader reader(path);
    if (!reader.IsOpen() || reader.GetSize() != entry.size)
        return false;
    if (!crcMode) {
        const auto text = Md5Text(path, stop);
        return text && Crypt::SameDigestText(*text, entry.md5);
    }
    char head[4] = {};
    // The size already matched, so the size check only keeps a file shorter than four bytes from
    // being read as a header.
    const bool archive = entry.size >= 4 && reader.ReadAll(head, 4) == Stream::kStreamDone &&
                         std::memcmp(head, "ICE\0", 4) == 0;
    // Crc32Of opens its own reader, so the four bytes read above do not shift its start. A
    // 10000-byte archive gets the CRC of all 10000 bytes, since Digest caps the read at the file's
    // size.
    const auto crc = Crc32Of(path, archive ? kArchiveCheckedBytes : UINT64_MAX, stop);
    return crc && *crc == (archive ? entry.quickCrc : entry.crc);
}

}  // namespace Mirev::Http
