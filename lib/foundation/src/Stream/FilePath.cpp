#include "foundation/Stream/FilePath.h"

#include "foundation/Spec/StartUpInformation.h"
#include "platform/FileSystem.h"

namespace Mirev::Stream {

std::string ResolveFileName(const std::string& name)
{
    if (platform::IsAbsolutePath(name))
        return name;
    const auto* information = Spec::StartUpInformation::Current();
    if (!information)
        return name;
    return platform::JoinPath(information->Directory(Spec::StartUpInformation::kLauncherDirectory), name);
}

}  // namespace Mirev::Stream
