/*
 * Helpers that read the list downloader's events and a failed start the same way for the list
 * download window and the pre-download program.
 */
#include "patchuilogic/ListDownloadEvents.h"

#include "patchuilogic/ListDownloadError.h"

using Mirev::Http::ManagerInfo;

// A failed start reports the downloader's kinds, which the callers' tables share.
static_assert(int{kListWriteFailed} == int{ManagerInfo::kWriteFailed} &&
              int{kListNetworkError} == int{ManagerInfo::kNetworkError});

// A refused list is not among these; the model tests for it separately.
bool IsListErrorEvent(int32_t type)
{
    switch (type) {
    case ManagerInfo::kListHttpStatus:
    case ManagerInfo::kFileHttpStatus:
    case ManagerInfo::kWriteFailed:
    case ManagerInfo::kNetworkError:
    case ManagerInfo::kVerificationFailed:
        return true;
    default:
        return false;
    }
}

std::string EventFileName(const ManagerInfo& info)
{
    // A null name becomes an empty string.
    return info.name ? info.name : "";
}

ListStartFailure StartFailure(const Mirev::Http::ListDownloadManager& downloader, const std::string& localListPath,
                              const std::string& listUrl)
{
    // Either way the code comes from the downloader; only the named file or address differs.
    if (downloader.StartFailedOnFile())
        return {ManagerInfo::kWriteFailed, downloader.StartErrorCode(), localListPath};
    return {ManagerInfo::kNetworkError, downloader.StartErrorCode(), listUrl};
}
