/*
 * Opens the file a download writes into beneath the root through the confined-path calls and hands
 * it out as a shared Writer, or null on any failure.
 */
#include "patch/FileHandles.h"

#include <algorithm>

#include "patch/PatchPaths.h"

namespace Vorn {

std::shared_ptr<Writer> Writer::Create(const std::string& root, const std::string& name, int64_t size)
{
    const std::string folder = FolderOf(name);
    if (!folder.empty() && !platform::CreateDirectoriesBeneath(root, folder))
        return nullptr;
    platform::File file = platform::OpenBeneath(root, name, platform::File::Mode::CreateTruncate);
    if (!file.IsOpen())
        return nullptr;
    // A negative size skips presizing and leaves the truncated file empty.
    if (size >= 0 && !file.Resize(static_cast<uint64_t>(size)))
        return nullptr;
    return std::shared_ptr<Writer>(new Writer(std::move(file)));
}

std::shared_ptr<Writer> Writer::Reopen(const std::string& root, const std::string& name, int64_t size)
{
    platform::File file = platform::OpenBeneath(root, name, platform::File::Mode::ReadWriteCreate);
    // Unlike Create, existing bytes up to the size stay; a negative size truncates to zero.
    if (!file.IsOpen() || !file.Resize(static_cast<uint64_t>(std::max<int64_t>(size, 0))))
        return nullptr;
    return std::shared_ptr<Writer>(new Writer(std::move(file)));
}

}  // namespace Vorn
