/*
 * Moves a finished file into place beneath a root: Install flushes the source file to storage and
 * only then renames it over the target.
 */
#include "patch/FileInstaller.h"

#include "platform/ConfinedPath.h"

namespace Vorn {

bool FileInstaller::Install(const std::string& root, const std::string& from, const std::string& to)
{
    // && stops at the first failure, so no rename happens when the flush fails.
    return Flush(root, from) && Rename(root, from, to);
}

bool FileInstaller::Flush(const std::string& root, const std::string& name)
{
    const platform::File file = platform::OpenBeneath(root, name, platform::File::Mode::ReadExisting);
    return file.IsOpen() && file.Flush();
}

bool FileInstaller::Rename(const std::string& root, const std::string& from, const std::string& to)
{
    return platform::RenameBeneath(root, from, to);
}

}  // namespace Vorn
