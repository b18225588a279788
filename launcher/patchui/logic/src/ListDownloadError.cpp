/*
 * Turns the kind a list download ended with into the numbered error box the player sees. The HTTP
 * status, the system error or the file name goes into its detail.
 */
#include "patchuilogic/ListDownloadError.h"

#include "host/NumberedError.h"

namespace {

// Only 404, 503 and 500 have boxes of their own. Any other status shares box 103 with the
// verification and network failures.
int HttpStatusBox(int64_t status)
{
    switch (status) {
    case 404:
        return 100;
    case 503:
        return 101;
    case 500:
        return 102;
    default:
        return 103;
    }
}

}  // namespace

void ReportListDownloadError(int kind, int64_t code, const std::string& fileName)
{
    switch (kind) {
    // A list the server refuses ends the start or the launcher: the player
    // must see why, as for a file.
    case kListHttpStatus:
    case kListFileHttpStatus: {
        // The file line is added only when the event named a file.
        std::string detail = "HTTP Status:" + std::to_string(code);
        if (!fileName.empty())
            detail += "\nFilename:" + fileName;
        ReportError(HttpStatusBox(code), &detail);
        break;
    }
    case kListWriteFailed:
        ReportError(106, &fileName);
        break;
    case kListVerificationFailed:
        ReportError(103, &fileName);
        break;
    case kListMoveFailed:
        ReportWin32Error(fileName, static_cast<int>(code));
        break;
    case kListRefused:
        // For a refused list, the code is itself the box number.
        ReportError(static_cast<int>(code), &fileName);
        break;
    case kListNetworkError: {
        const std::string detail = "WinHTTP Error:" + std::to_string(code);
        ReportError(103, &detail);
        break;
    }
    // No error, a cancellation and a failed version check show nothing here.
    default:
        break;
    }
}
