/*
 * Keeps the state of an interrupted download in a small text record stored beside the partly
 * written data, both under root, with one suffix for the data and a longer one for the record.
 * Text and Parse turn a record into four "key value" lines and back. Save writes those lines
 * through a temporary file and a rename, and Load reads them back, refusing anything over 4096
 * bytes. KeptBytes combines Load with the data file's current size and returns the record's byte
 * count only when Continues accepts them, otherwise zero. Remove deletes both files, and FileOf
 * maps either name back to the file it belongs to.
 */
#include "http/PartialRecord.h"

#include <charconv>
#include <sstream>

#include "platform/ConfinedPath.h"

namespace Mirev::Http {

namespace {

constexpr std::string_view kPartialSuffix = ".zarn-partial";
constexpr std::string_view kRecordSuffix = ".zarn-partial.rec";
// A record is a few short lines; anything larger is not one of ours.
constexpr uint64_t kMaxRecordBytes = 4096;

// The strict greater-than means a name that is nothing but the suffix does not match, so FileOf
// never returns an empty file name: ".zarn-partial" alone gives nullopt.
bool EndsWith(const std::string& text, std::string_view suffix)
{
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Accepts only plain decimal digits filling the whole text: "12" gives 12, while "12 ", "+12", ""
// and anything above the uint64_t range give nullopt.
std::optional<uint64_t> Number(const std::string& text)
{
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace

std::string PartialRecord::Text() const
{
    return "size " + std::to_string(size) + "\ndigest " + digest + "\nvalidator " + validator + "\nbytes " +
           std::to_string(bytes) + "\n";
}

std::optional<PartialRecord> PartialRecord::Parse(const std::string& text)
{
    PartialRecord record;
    std::optional<uint64_t> size, bytes;
    std::istringstream lines(text);
    // Unknown keys are ignored, a repeated key overwrites the earlier value, and a line without a
    // space gives an empty value.
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (key == "size")
            size = Number(value);
        else if (key == "digest")
            record.digest = value;
        else if (key == "validator")
            record.validator = value;
        else if (key == "bytes")
            bytes = Number(value);
    }
    // Size, bytes and a non-empty digest are required while validator may stay empty, and the kept
    // bytes may not exceed the full size, so "size 10" with "bytes 11" is refused.
    if (!size || !bytes || record.digest.empty() || *bytes > *size)
        return std::nullopt;
    record.size = *size;
    record.bytes = *bytes;
    return record;
}

bool PartialRecord::Save(const std::string& root, const std::string& relative) const
{
    const std::string name = RecordName(relative);
    const std::string temporary = platform::TemporaryNameFor(name);
    const std::string text = Text();
    platform::File file = platform::OpenBeneath(root, temporary, platform::File::Mode::CreateTruncate);
    // A failure at open, write, flush or rename removes the temporary, so the record's own name is
    // only ever touched by the rename.
    const bool ok = file.IsOpen() && file.WriteAt(text.data(), text.size(), 0) && file.Flush() &&
                    platform::RenameBeneath(root, temporary, name);
    if (!ok)
        platform::RemoveBeneath(root, temporary);
    return ok;
}

std::optional<PartialRecord> PartialRecord::Load(const std::string& root, const std::string& relative)
{
    platform::File file = platform::OpenBeneath(root, RecordName(relative), platform::File::Mode::ReadExisting);
    const auto length = file.IsOpen() ? file.Size() : std::nullopt;
    // A missing file or unknown size fails the same way as an oversized one, and a short read
    // below is refused rather than parsed.
    if (!length || *length > kMaxRecordBytes)
        return std::nullopt;
    std::string text(*length, '\0');
    if (file.ReadAt(text.data(), text.size(), 0) != static_cast<int64_t>(text.size()))
        return std::nullopt;
    return Parse(text);
}

uint64_t PartialRecord::KeptBytes(const std::string& root, const std::string& relative, uint64_t fileSize,
                                  const std::string& fileDigest)
{
    const auto record = Load(root, relative);
    if (!record)
        return 0;
    const platform::File part = platform::OpenBeneath(root, PartialName(relative), platform::File::Mode::ReadExisting);
    const auto onDisk = part.IsOpen() ? part.Size() : std::nullopt;
    return onDisk && record->Continues(fileSize, fileDigest, *onDisk) ? record->bytes : 0;
}

void PartialRecord::Remove(const std::string& root, const std::string& relative)
{
    platform::RemoveBeneath(root, RecordName(relative));
    platform::RemoveBeneath(root, PartialName(relative));
}

std::string PartialRecord::PartialName(const std::string& relative)
{
    return relative + std::string(kPartialSuffix);
}

std::string PartialRecord::RecordName(const std::string& relative)
{
    return relative + std::string(kRecordSuffix);
}

std::optional<std::string> PartialRecord::FileOf(const std::string& name)
{
    for (const std::string_view suffix : {kPartialSuffix, kRecordSuffix})
        if (EndsWith(name, suffix))
            return name.substr(0, name.size() - suffix.size());
    return std::nullopt;
}

}  // namespace Mirev::Http
