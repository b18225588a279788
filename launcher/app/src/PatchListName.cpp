#include "app/PatchListName.h"

#include "app/RegistryValues.h"

// Picks the patch list file name: the full list when asked, otherwise one of two names chosen by
// ChunkSet.
std::string PatchListName(bool full)
{
    if (full)
        return "patchlist_all.txt";
    return ChunkSet() ? "patchlist_reboot.txt" : "patchlist_prologue.txt";
}
