/*
 * Reads a file into a string in 16 KiB pieces, each taken at an explicit offset, either whole or
 * only as far as its first line. Both return nothing when the file cannot be opened or a read
 * fails; an empty file gives an empty string.
 */
#include "platform/FileContent.h"

#include <cstdint>

#include "platform/File.h"

namespace platform {
namespace {

// Read size in bytes; the buffer lives on the stack.
constexpr uint64_t kPiece = 16384;

// Appends the file to `content` until its end, or until a piece holds `stop`
// when that is given. False when a read fails.
bool ReadFrom(const File& file, std::string& content, std::optional<char> stop)
{
    char buffer[kPiece];
    for (uint64_t offset = 0;;) {
        const int64_t n = file.ReadAt(buffer, sizeof buffer, offset);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        content.append(buffer, static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
        // Searches only the piece just appended, which starts at size() - n, so earlier text is
        // never scanned again.
        if (stop && content.find(*stop, content.size() - static_cast<size_t>(n)) != std::string::npos)
            return true;
    }
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    const File file = File::Open(path, File::Mode::ReadExisting);
    std::string content;
    if (!file.IsOpen() || !ReadFrom(file, content, std::nullopt))
        return std::nullopt;
    return content;
}

std::optional<std::string> ReadFirstLine(const std::string& path)
{
    const File file = File::Open(path, File::Mode::ReadExisting);
    std::string line;
    if (!file.IsOpen() || !ReadFrom(file, line, '\n'))
        return std::nullopt;
    // The last piece may run past the newline, so the line is cut back to it; a file with no
    // newline is returned whole.
    if (const size_t end = line.find('\n'); end != std::string::npos)
        line.resize(end);
    // A CRLF line end leaves a '\r' behind, which is dropped as well.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

}  // namespace platform
