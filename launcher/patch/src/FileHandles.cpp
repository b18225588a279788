#include "patch/FileHandles.h"

#include "platform/FileSystem.h"

namespace Vorn {

std::shared_ptr<Writer> Writer::Create(const std::string& path, int64_t size)
{
    const auto slash = path.find_last_of(platform::kPathSeparator);
    if (slash != std::string::npos && slash > 0 && !platform::DirectoryExists(path.substr(0, slash)))
        platform::CreateDirectories(path.substr(0, slash));
    platform::File file = platform::File::Open(path, platform::File::Mode::CreateTruncate);
    if (!file.IsOpen())
        return nullptr;
    if (size >= 0 && !file.Resize(static_cast<uint64_t>(size)))
        return nullptr;
    return std::shared_ptr<Writer>(new Writer(std::move(file)));
}

}  // namespace Vorn
