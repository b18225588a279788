/*
 * Resolves a relative file name against the launcher directory of the current start-up
 * information. Absolute names, and any name when no start-up information is set, pass through
 * unchanged.
 */
#include "foundation/Stream/FilePath.h"

#include "foundation/Directories/StartUpInformation.h"
#include "platform/FileSystem.h"

namespace Mirev::Stream {

std::string ResolveFileName(const std::string& name)
{
    if (platform::IsAbsolutePath(name))
        return name;
    const auto* information = Directories::StartUpInformation::Current();
    if (!information)
        return name;
    return platform::JoinPath(information->Directory(Directories::StartUpInformation::kLauncherDirectory), name);
}

}  // namespace Mirev::Stream
