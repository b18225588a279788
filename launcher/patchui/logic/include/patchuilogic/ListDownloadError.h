#pragma once

#include <cstdint>
#include <string>

// How a list download ended, as its callers read it. 10 to 14 are the list
// downloader's own error events.
enum ListDownloadErrorKind : int {
    kListNoError = 0,
    kListCancelled = 9,
    kListHttpStatus = 10,
    kListFileHttpStatus = 11,
    kListWriteFailed = 12,
    kListNetworkError = 13,
    kListVerificationFailed = 14,
    kListRefused = 15,  // the list's signature was refused: code is its numbered error, the file name its detail
    kListMoveFailed = 16,
    kListVersionCheckFailed = 103,  // "version.ver" could not be fetched; the fetch showed its box
};

// Shows the numbered error box for `kind` (`code` is the HTTP status or the
// error number, `fileName` the file concerned, empty when unknown). The
// cancellation and the version check (whose fetch has shown its own box) show
// nothing.
void ReportListDownloadError(int kind, int64_t code, const std::string& fileName);
