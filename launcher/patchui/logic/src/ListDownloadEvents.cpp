#include "patchuilogic/ListDownloadEvents.h"

#include "patchuilogic/ListDownloadError.h"

using Mirev::Http::sManagerInfo;

// A failed start reports the downloader's kinds, which the callers' tables share.
static_assert(int{kListWriteFailed} == int{sManagerInfo::kWriteFailed} &&
              int{kListNetworkError} == int{sManagerInfo::kNetworkError});

bool IsListErrorEvent(int32_t type)
{
    switch (type) {
    case sManagerInfo::kListHttpStatus:
    case sManagerInfo::kFileHttpStatus:
    case sManagerInfo::kWriteFailed:
    case sManagerInfo::kNetworkError:
    case sManagerInfo::kVerificationFailed:
        return true;
    default:
        return false;
    }
}

std::string EventFileName(const sManagerInfo& info)
{
    return info.name ? info.name : "";
}

ListStartFailure StartFailure(const Mirev::Http::HttpPatchManager& downloader, const std::string& localListPath,
                              const std::string& listUrl)
{
    if (downloader.StartFailedOnFile())
        return {sManagerInfo::kWriteFailed, downloader.StartErrorCode(), localListPath};
    return {sManagerInfo::kNetworkError, downloader.StartErrorCode(), listUrl};
}
