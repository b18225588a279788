/*
 * Keeps a download rate limit, in KiB per second, in the registry and hands it to the HTTP
 * transport in bytes per second.
 */
#include "settings/DownloadRateSetting.h"

#include "platform/HttpTransport.h"
#include "platform/Registry.h"

namespace {
constexpr char kKey[] = "Software\\ORMA\\ZARNORBIT\\Settings";
constexpr char kName[] = "DownloadRateLimit";
}  // namespace

uint32_t LoadDownloadRateLimit()
{
    return platform::registry::ReadDword(kKey, kName).value_or(0);
}

bool SaveDownloadRateLimit(uint32_t kibPerSecond)
{
    // The value is widened to 64 bits before multiplying, so values from 4194304 up don't wrap.
    // The transport changes even when the registry write fails.
    platform::http::SetReceiveRateLimit(static_cast<uint64_t>(kibPerSecond) * 1024);
    return platform::registry::WriteDword(kKey, kName, kibPerSecond);
}

void ApplyDownloadRateLimit()
{
    platform::http::SetReceiveRateLimit(static_cast<uint64_t>(LoadDownloadRateLimit()) * 1024);
}
