#pragma once

#include <string>

// The patch list to fetch: "patchlist_all.txt" for a full check, otherwise
// "patchlist_reboot.txt" once the registry's "Chunk" is set and
// "patchlist_prologue.txt" before.
std::string PatchListName(bool full);
