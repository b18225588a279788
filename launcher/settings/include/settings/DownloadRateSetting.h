#pragma once

#include <cstdint>

// The player's cap on the launcher's download rate, in KiB per second (0: no
// cap), kept in the launcher's per-user registry key as "DownloadRateLimit"
// (never in the game's settings files). It holds for every transfer of the
// process together; the cloud-play throttle of the update window works on
// top of it.
uint32_t LoadDownloadRateLimit();
// Stores the cap and puts it in force at once, for transfers under way too.
bool SaveDownloadRateLimit(uint32_t kibPerSecond);
// Puts the stored cap in force (at start-up).
void ApplyDownloadRateLimit();
