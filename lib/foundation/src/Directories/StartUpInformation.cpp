/*
 * Holds one directory path per slot. A slot out of range reads as an empty string, and a write to
 * one is ignored.
 */
#include "foundation/Directories/StartUpInformation.h"

namespace Mirev::Directories {

const std::string& StartUpInformation::Directory(int slot) const
{
    static const std::string kNone;
    return slot >= 0 && slot < kSlotCount ? directories_[slot] : kNone;
}

void StartUpInformation::SetDirectory(int slot, std::string path)
{
    if (slot >= 0 && slot < kSlotCount)
        directories_[slot] = std::move(path);
}

}  // namespace Mirev::Directories
