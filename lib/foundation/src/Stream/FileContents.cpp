/*
 * Reads a whole file into a string sized from the file's reported size. The result is nullopt when
 * the file cannot be opened or fully read.
 */
#include "foundation/Stream/FileContents.h"

#include "foundation/Stream/BinaryFileReader.h"

namespace Mirev::Stream {

std::optional<std::string> ReadFileContents(const std::string& fileName)
{
    Win32::BinaryFileReader reader(fileName);
    if (!reader.IsOpen())
        return std::nullopt;
    std::string bytes(reader.GetSize(), '\0');
    if (reader.ReadAll(bytes.data(), bytes.size()) != kStreamDone)
        return std::nullopt;
    return bytes;
}

}  // namespace Mirev::Stream
