#include "foundation/Stream/FileContents.h"

#include "foundation/Stream/Win32BinaryStreamReader.h"

namespace Mirev::Stream {

std::optional<std::string> ReadFileContents(const std::string& fileName)
{
    Win32::Win32BinaryStreamReader reader(fileName);
    if (!reader.IsOpen())
        return std::nullopt;
    std::string bytes(reader.GetSize(), '\0');
    if (reader.ReadAll(bytes.data(), bytes.size()) != kStreamDone)
        return std::nullopt;
    return bytes;
}

}  // namespace Mirev::Stream
