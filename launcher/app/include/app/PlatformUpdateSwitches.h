#pragma once

#include "app/Configuration.h"

// Reads the management file straight from the server (no copy on disk) for
// "IsWin10StoreUpdateEnable" and "IsSteamUpdateEnable" and adds those two to
// config.management. A file of 2047 bytes or more, or any failure, leaves the
// table as it was; nothing is shown. With a signature key pinned, so does a
// file whose signature UpdateSignatures() refuses.
void ReadPlatformUpdateSwitches(Configuration& config);
