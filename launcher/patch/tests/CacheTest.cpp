/*
 * Tests the cache compressor and the patch cache file built on it. The compressor tests cover
 * round trips over varied inputs, exact byte streams in both directions, hand-built valid and
 * invalid streams, and the refusal of every truncated stream. Streams are written unmasked and
 * XORed with kStreamMask before use. The PatchCache tests save RealisticEntries into a fresh
 * temporary directory and check the 16-byte header and the lookup rules. They also check how Load
 * treats missing or damaged files, that an unchanged table is not rewritten, and which record wins
 * for a repeated name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "foundation/Crypt/Crc32.h"
#include "patch/CacheCompressor.h"
#include "patch/PatchCache.h"
#include "patch/PatchEntry.h"
#include "support/TemporaryDirectory.h"

using Vorn::CacheCompressor;
using Vorn::PatchCache;
using Vorn::PatchEntry;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

using Bytes = std::vector<uint8_t>;

// The mask is part of the file format, so it is written out here rather than
// taken from the header.
constexpr uint8_t kStreamMask = 0x5A;

// XORs every byte with the mask, so the same call turns a plain stream into a stored one and back.
Bytes Masked(const Bytes& plain)
{
    Bytes stored(plain);
    for (uint8_t& byte : stored)
        byte ^= kStreamMask;
    return stored;
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string ToText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Returns nullopt when the decompressor refuses the stream, including when its output would pass
// maxOutput.
std::optional<std::string> Unpack(const Bytes& stream, size_t maxOutput)
{
    const auto out = CacheCompressor::Decompress(stream.data(), stream.size(), maxOutput);
    if (!out)
        return std::nullopt;
    return ToText(*out);
}

// Alternating(4) is "abab"; it gives the expected output of the case with long copies.
std::string Alternating(size_t length)
{
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text += (i % 2 == 0) ? 'a' : 'b';
    return text;
}

// snprintf cuts an over-long name or hash to the fixed array and ends it with a NUL, instead of
// overflowing.
PatchEntry MakeEntry(const std::string& name, const std::string& hash, int32_t size)
{
    PatchEntry entry;
    std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
    std::snprintf(entry.hash, sizeof entry.hash, "%s", hash.c_str());
    entry.size = size;
    return entry;
}

// Entries shaped like a real patch list: nested names, hex digests, mixed
// sources, marks and check results.
std::vector<PatchEntry> RealisticEntries(size_t count, unsigned seed)
{
    // Seeded, so the same seed gives the same list on every run and a failure repeats.
    std::mt19937 random(seed);
    std::vector<PatchEntry> entries;
    for (size_t i = 0; i < count; ++i) {
        char name[96];
        std::snprintf(name, sizeof name, "data/%s/area%03u/object_%05zu.%s", (i % 3 == 0) ? "model" : "texture",
                      static_cast<unsigned>(random() % 40), i, (i % 5 == 0) ? "nif" : "dds");
        std::string hash;
        for (int c = 0; c < 32; ++c)
            hash += "0123456789abcdef"[random() % 16];
        // Sizes fall in 0 to 49,999,999, within int32_t.
        PatchEntry entry = MakeEntry(name, hash, static_cast<int32_t>(random() % 50000000));
        entry.source = (i % 7 == 0) ? 'p' : 'm';
        entry.mark = (i % 11 == 0) ? 'g' : 0;
        entry.done = static_cast<int32_t>(i % 2);
        entries.push_back(entry);
    }
    return entries;
}

// Raw in-memory bytes of the records, which the cache's decompressed payload is compared against.
Bytes TableBytes(const std::vector<PatchEntry>& entries)
{
    const auto* first = reinterpret_cast<const uint8_t*>(entries.data());
    return Bytes(first, first + entries.size() * sizeof(PatchEntry));
}

// Reads a little-endian 32-bit word, the order the tests expect for header fields; PutU32 is its
// inverse.
uint32_t GetU32(const std::string& file, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(file[at + i])) << (8 * i);
    return value;
}

void PutU32(std::string& file, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        file[at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

TEST(CacheCompressor, RoundTripsAssortedInputs)
{
    // Mostly zeros, with the low byte of i placed at every 997th position i; position 0 stays
    // zero.
    std::string zeroHeavy(300000, '\0');
    for (size_t i = 0; i < zeroHeavy.size(); i += 997)
        zeroHeavy[i] = static_cast<char>(i);
    // Repeats at distances beyond the short form and beyond the window.
    const std::string block = testsupport::RandomBytes(5000, 9);
    const std::string farRepeats = block + testsupport::RandomBytes(300, 10) + block + testsupport::RandomBytes(9000, 11) + block;

    struct Case {
        const char* name;
        Bytes input;
        double shrinksTo;  // largest compressed/input ratio accepted; 0: any
    };
    // A ratio of 0.02 means, for example, that 100000 bytes of 0xFF must pack into at most 2000
    // bytes.
    std::vector<Case> cases = {
        {"empty", {}, 0},
        {"one byte", {0x42}, 0},
        {"random 7", ToBytes(testsupport::RandomBytes(7, 1)), 0},
        {"random 70000", ToBytes(testsupport::RandomBytes(70000, 2)), 0},
        {"zero heavy", ToBytes(zeroHeavy), 0.02},
        {"one long run", Bytes(100000, 0xFF), 0.02},
        {"far repeats", ToBytes(farRepeats), 0.95},
        {"entry table", TableBytes(RealisticEntries(20000, 4)), 0.25},
    };
    // Every small length, so each flag-byte fill level meets the end marker.
    for (size_t n = 0; n < 40; ++n)
        cases.push_back({"short random", ToBytes(testsupport::RandomBytes(n, static_cast<unsigned>(100 + n))), 0});

    // For each case, the packed size must stay within MaxCompressedSize and the ratio must hold
    // where one is set. Unpacking must restore the input exactly, and a maxOutput one byte short
    // must be refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.input.size()) + " bytes");
        const Bytes packed = CacheCompressor::Compress(c.input.data(), c.input.size());
        EXPECT_LE(packed.size(), CacheCompressor::MaxCompressedSize(c.input.size()));
        if (c.shrinksTo > 0) {
            EXPECT_LE(packed.size(), c.input.size() * c.shrinksTo);
        }

        const auto back = CacheCompressor::Decompress(packed.data(), packed.size(), c.input.size());
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(*back == c.input);
        // Skipped for empty input, where size minus one would wrap around.
        if (!c.input.empty()) {
            EXPECT_FALSE(CacheCompressor::Decompress(packed.data(), packed.size(), c.input.size() - 1).has_value())
                << "one byte over maxOutput";
        }
    }
}

// Exact streams for small inputs: these pin the bit order, the flag-byte
// placement, both copy forms and the lazy match choice.
TEST(CacheCompressor, WritesAndReadsExactStreams)
{
    struct Case {
        const char* name;
        std::string input;
        Bytes stream;  // before masking
    };
    // Each stream must be exactly what Compress writes and must unpack back to the input, which
    // holds encoder and decoder to one layout.
    const Case cases[] = {
        {"empty: the end marker alone", "", {0x02, 0x00, 0x00}},
        {"short copy", "abab", {0x83, 'a', 'b', 0xFE, 0x00, 0x00}},
        {"long copy with the length in lo", "aaaaaaa", {0x15, 'a', 0xFC, 0xFF, 0x00, 0x00}},
        {"long copy with a length byte", std::string(20, 'a'), {0x15, 'a', 0xF8, 0xFF, 0x09, 0x00, 0x00}},
        {"flag byte after the data of the item that filled the last one",
         "abcdefgh",
         {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x02, 0x00, 0x00}},
        {"flag byte inside an item, before its data byte",
         "abcdefgab",
         {0x7F, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x10, 0xF9, 0x00, 0x00}},
        // At "abcdefg" the match "ab" (2) loses to "bcdefg" (6) one byte later.
        {"lazy match",
         "abxbcdefgabcdefg",
         {0xFF, 'a', 'b', 'x', 'b', 'c', 'd', 'e', 'f', 0x2B, 'g', 'a', 0xCC, 0xFF, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes input = ToBytes(c.input);
        EXPECT_EQ(CacheCompressor::Compress(input.data(), input.size()), Masked(c.stream));
        EXPECT_EQ(Unpack(Masked(c.stream), c.input.size()), c.input);
    }
}

TEST(CacheCompressor, ReadsHandBuiltStreams)
{
    struct Case {
        const char* name;
        Bytes stream;  // before masking
        size_t maxOutput;
        std::optional<std::string> expected;
    };
    // Output may reach maxOutput exactly but never pass it. A copy reaching before the first
    // output byte, a stream that is empty or cut off, or one without its end marker is refused.
    const Case cases[] = {
        {"end marker first", {0x02, 0x00, 0x00}, 100, ""},
        {"nothing after the end marker is read", {0x02, 0x00, 0x00, 0x99, 0x01}, 100, ""},
        {"literal, then short copy of 5 from 1 back", {0x59, 'x', 0xFF, 0x00, 0x00}, 100, "xxxxxx"},
        {"output exactly at maxOutput", {0x59, 'x', 0xFF, 0x00, 0x00}, 6, "xxxxxx"},
        {"copy beyond maxOutput", {0x59, 'x', 0xFF, 0x00, 0x00}, 5, std::nullopt},
        {"literal beyond maxOutput", {0x0B, 'x', 'y', 0x00, 0x00}, 1, std::nullopt},
        {"long copy with a length byte", {0x15, 'z', 0xF8, 0xFF, 0x05, 0x00, 0x00}, 100, std::string(16, 'z')},
        // 265 bytes from 2 back, then 3 bytes from 33 back (hi = 254).
        {"long copies with their offsets in hi and lo",
         {0xAB, 'a', 'b', 0xF0, 0xFF, 0xFF, 0xF9, 0xFE, 0x00, 0x00},
         1000,
         Alternating(267) + "aba"},
        {"short copy with no output yet", {0x20, 0xFF, 0x00, 0x00}, 100, std::nullopt},
        {"short copy from 256 back after one byte", {0x41, 'a', 0x00, 0x00, 0x00}, 100, std::nullopt},
        {"long copy from one byte before the start", {0x15, 'a', 0xF1, 0xFF, 0x00, 0x00}, 100, std::nullopt},
        {"empty stream", {}, 100, std::nullopt},
        {"flag byte only", {0x02}, 100, std::nullopt},
        {"literals without an end marker", {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 100, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Unpack(Masked(c.stream), c.maxOutput), c.expected);
    }
}

TEST(CacheCompressor, RejectsEveryTruncatedStream)
{
    // Literals, short and long copies of every length class.
    std::string input = testsupport::RandomBytes(600, 21) + std::string(300, 'q') + "abcabcabc";
    // Appends copies of earlier stretches at several distances, so the packed stream mixes
    // literals with both copy forms.
    input += input.substr(100, 40) + testsupport::RandomBytes(50, 22) + input.substr(0, 12);
    const Bytes plain = ToBytes(input);
    const Bytes packed = CacheCompressor::Compress(plain.data(), plain.size());
    ASSERT_EQ(Unpack(packed, input.size()), input);

    // Every proper prefix, from zero bytes up to one byte short of the whole, must be refused
    // rather than decoded as a shorter output.
    for (size_t length = 0; length < packed.size(); ++length) {
        const Bytes prefix(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(Unpack(prefix, input.size()).has_value()) << "prefix of " << length << " bytes";
    }
}

// Each test gets a fresh temporary directory and 500 entries from seed 7.
class PatchCacheTest : public ::testing::Test {
protected:
    std::string CachePath() const { return dir_ / PatchCache::kFileName; }

    TemporaryDirectory dir_;
    std::vector<PatchEntry> entries_ = RealisticEntries(500, 7);
};

TEST_F(PatchCacheTest, FileHoldsHeaderAndCompressedEntryTable)
{
    ASSERT_TRUE(PatchCache::Save(CachePath(), entries_));
    // No file with "#" appended to the cache name may remain after Save.
    EXPECT_FALSE(std::filesystem::exists(CachePath() + "#"));

    const std::string file = ReadWholeFile(CachePath());
    // The header words are the CRC32 of the payload, the record count, the count times 304, and
    // the payload length; the payload starts at byte 16.
    ASSERT_GE(file.size(), 16u);
    const Bytes payload(file.begin() + 16, file.end());
    EXPECT_EQ(GetU32(file, 0), Mirev::Crypt::Crc32::Compute(payload.data(), payload.size()));
    EXPECT_EQ(GetU32(file, 4), entries_.size());
    EXPECT_EQ(GetU32(file, 8), entries_.size() * 304);
    EXPECT_EQ(GetU32(file, 12), payload.size());

    // SIZE_MAX lifts the output limit so the whole table comes back for comparison.
    const auto table = CacheCompressor::Decompress(payload.data(), payload.size(), SIZE_MAX);
    ASSERT_TRUE(table.has_value());
    EXPECT_TRUE(*table == TableBytes(entries_)) << "records byte for byte, in list order";
}

TEST_F(PatchCacheTest, LookupMatchesNameSizeAndHash)
{
    // A hash longer than 32 characters, which later shows that Lookup compares only the first 32.
    PatchEntry longHash = MakeEntry("data/long.bin", "0123456789abcdef0123456789abcdefXYZ", 77);
    entries_.push_back(longHash);
    ASSERT_TRUE(PatchCache::Save(CachePath(), entries_));

    PatchCache cache;
    ASSERT_TRUE(cache.Load(CachePath()));
    EXPECT_EQ(cache.Size(), entries_.size());
    for (const PatchEntry& entry : entries_)
        ASSERT_TRUE(cache.Lookup(entry)) << entry.name;

    const PatchEntry& sample = entries_[3];
    struct Case {
        const char* name;
        std::function<void(PatchEntry&)> change;
        bool found;
    };
    // Name, size and the first 32 hash characters must match exactly, case included; done, source
    // and mark are ignored.
    const Case cases[] = {
        {"size differs", [](PatchEntry& e) { e.size += 1; }, false},
        {"last hash character differs", [](PatchEntry& e) { e.hash[31] = e.hash[31] == '0' ? '1' : '0'; }, false},
        {"hash in upper case", [](PatchEntry& e) { std::transform(e.hash, e.hash + 32, e.hash, ::toupper); }, false},
        {"hash cut short", [](PatchEntry& e) { e.hash[31] = '\0'; }, false},
        {"unknown name", [](PatchEntry& e) { e.name[0] = 'X'; }, false},
        {"check result, source and mark do not matter",
         [](PatchEntry& e) {
             e.done = 1 - e.done;
             e.source = 'p';
             e.mark = 'g';
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchEntry changed = sample;
        c.change(changed);
        EXPECT_EQ(cache.Lookup(changed), c.found);
    }

    // Changing or cutting the hash after character 32 still finds the entry.
    PatchEntry pastThirtyTwo = longHash;
    pastThirtyTwo.hash[33] = 'q';
    EXPECT_TRUE(cache.Lookup(pastThirtyTwo)) << "only the first 32 hash characters count";
    pastThirtyTwo.hash[32] = '\0';
    EXPECT_TRUE(cache.Lookup(pastThirtyTwo));
}

TEST_F(PatchCacheTest, LoadReplacesWhatWasHeld)
{
    const std::vector<PatchEntry> other = {MakeEntry("launcher.exe", "aa", 1), MakeEntry("game.exe", "bb", 2)};
    const std::string otherPath = dir_ / "other.cache";
    const std::string emptyPath = dir_ / "empty.cache";
    ASSERT_TRUE(PatchCache::Save(CachePath(), entries_));
    ASSERT_TRUE(PatchCache::Save(otherPath, other));
    ASSERT_TRUE(PatchCache::Save(emptyPath, {}));

    // A successful Load drops what the cache held before, so entries from the first file are gone.
    PatchCache cache;
    ASSERT_TRUE(cache.Load(CachePath()));
    ASSERT_TRUE(cache.Load(otherPath));
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_TRUE(cache.Lookup(other[1]));
    EXPECT_FALSE(cache.Lookup(entries_[0]));

    // A file saved from an empty list loads fine and leaves the cache empty.
    ASSERT_TRUE(cache.Load(emptyPath));
    EXPECT_EQ(cache.Size(), 0u);
}

TEST_F(PatchCacheTest, MissingFileIsNoCacheAndChangesNothing)
{
    ASSERT_TRUE(PatchCache::Save(dir_ / "kept.cache", entries_));
    PatchCache cache;
    ASSERT_TRUE(cache.Load(dir_ / "kept.cache"));

    // A failed Load keeps the earlier contents and creates no file.
    EXPECT_FALSE(cache.Load(CachePath()));
    EXPECT_EQ(cache.Size(), entries_.size());
    EXPECT_FALSE(std::filesystem::exists(CachePath()));

    // Save does not create missing parent directories.
    EXPECT_FALSE(PatchCache::Save(dir_ / "no/such/dir/zarnfile.cache", entries_));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));
}

TEST_F(PatchCacheTest, DamagedFileIsDeletedAndEntriesStay)
{
    ASSERT_TRUE(PatchCache::Save(CachePath(), entries_));
    const std::string good = ReadWholeFile(CachePath());
    const uint32_t records = GetU32(good, 4);

    // A payload that passes the CRC but is no stream.
    const auto withPayload = [](std::string file, const std::string& payload) {
        file.resize(16);
        file += payload;
        PutU32(file, 12, static_cast<uint32_t>(payload.size()));
        PutU32(file, 0, Mirev::Crypt::Crc32::Compute(payload.data(), payload.size()));
        return file;
    };

    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    // Each damage must make Load fail, delete the file and keep the earlier entries. Adding 2^28
    // to the count leaves count times 304 unchanged modulo 2^32, since 2^28 times 304 is 19 times
    // 2^32. That case is therefore caught only by something beyond the product check.
    const Case cases[] = {
        {"payload byte flipped", [](std::string& f) { f[f.size() / 2] ^= 0x10; }},
        {"stored CRC wrong", [](std::string& f) { f[0] ^= 0x01; }},
        {"last byte missing", [](std::string& f) { f.pop_back(); }},
        {"byte appended", [](std::string& f) { f += '\0'; }},
        {"shorter than a header", [](std::string& f) { f.resize(10); }},
        {"empty", [](std::string& f) { f.clear(); }},
        {"huge record count", [](std::string& f) { PutU32(f, 4, 0xFFFFFFFFu); }},
        // records * 304 wraps to the true table size in 32 bits.
        {"record count off by 2^28", [=](std::string& f) { PutU32(f, 4, records + (1u << 28)); }},
        {"table size and count one record too many",
         [=](std::string& f) {
             // The header agrees with itself, but the payload holds one record fewer than it
             // claims.
             PutU32(f, 4, records + 1);
             PutU32(f, 8, (records + 1) * 304);
         }},
        {"table size one record short",
         [=](std::string& f) {
             PutU32(f, 4, records - 1);
             PutU32(f, 8, (records - 1) * 304);
         }},
        {"compressed size beyond the file", [](std::string& f) { PutU32(f, 12, 0xFFFFFFF0u); }},
        {"garbage with a matching CRC", [&](std::string& f) { f = withPayload(f, "not a stream at all"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loads the good file first, so an unchanged size afterwards shows the failed Load changed
        // nothing.
        PatchCache cache;
        ASSERT_TRUE(cache.Load(CachePath()));

        std::string damaged = good;
        c.damage(damaged);
        dir_.WriteFile(PatchCache::kFileName, damaged);
        EXPECT_FALSE(cache.Load(CachePath()));
        EXPECT_FALSE(std::filesystem::exists(CachePath()));
        EXPECT_EQ(cache.Size(), entries_.size());
        EXPECT_TRUE(cache.Lookup(entries_.back()));

        // Restores the good file so the next case starts from it.
        dir_.WriteFile(PatchCache::kFileName, good);
    }
}

TEST_F(PatchCacheTest, SavingUnchangedEntriesLeavesTheFileAndAnyChangeRewritesIt)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(PatchCache::Save(CachePath(), entries_));
    const std::string first = ReadWholeFile(CachePath());
    // Backdating the file by a day shows whether the second Save touched it.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(CachePath(), old);

    ASSERT_TRUE(PatchCache::Save(CachePath(), entries_));
    EXPECT_EQ(fs::last_write_time(CachePath()), old) << "the same table is not written again";
    EXPECT_EQ(ReadWholeFile(CachePath()), first);

    // Any byte of any record counts, even the check result of the last one.
    std::vector<PatchEntry> changed = entries_;
    // Flipping done on the last record must still rewrite the file.
    changed.back().done = 1 - changed.back().done;
    ASSERT_TRUE(PatchCache::Save(CachePath(), changed));
    const std::string second = ReadWholeFile(CachePath());
    const auto table = CacheCompressor::Decompress(reinterpret_cast<const uint8_t*>(second.data()) + 16,
                                                   second.size() - 16, SIZE_MAX);
    ASSERT_TRUE(table.has_value());
    EXPECT_TRUE(*table == TableBytes(changed));

    // Fewer records with the same leading bytes are a different table too.
    changed.pop_back();
    // Dropping the last record leaves the old table minus its tail; it must still be saved, and
    // must load with one record fewer.
    ASSERT_TRUE(PatchCache::Save(CachePath(), changed));
    PatchCache cache;
    ASSERT_TRUE(cache.Load(CachePath()));
    EXPECT_EQ(cache.Size(), changed.size());
}

TEST_F(PatchCacheTest, FirstRecordOfANameIsTheOneLookedUp)
{
    // Two records share a name. Size counts distinct names, and Lookup uses the first record, so
    // the later one's size and hash do not match.
    const std::vector<PatchEntry> entries = {MakeEntry("data/twice.bin", "11", 5), MakeEntry("data/other.bin", "22", 6),
                                             MakeEntry("data/twice.bin", "33", 7)};
    ASSERT_TRUE(PatchCache::Save(CachePath(), entries));
    PatchCache cache;
    ASSERT_TRUE(cache.Load(CachePath()));
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_TRUE(cache.Lookup(entries[0]));
    EXPECT_TRUE(cache.Lookup(entries[1]));
    EXPECT_FALSE(cache.Lookup(entries[2]));
}
