#pragma once

#include <string>

// The launcher's values in the per-user registry, key
// "Software\ORMA\ZARNORBIT\Settings". A missing value reads as 0 or "".
// Writes return whether the value was stored.

// "Chunk" is 1 once the data beyond the prologue has been fetched.
bool ChunkSet();
bool SetChunk();

// "InstallVCRedist" is non-zero once the runtime installer has run.
bool VcRedistInstalled();
bool SetVcRedistInstalled();

// "InstallPath", written by the installer.
std::string InstallPath();
