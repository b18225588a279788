#pragma once

#include <string>

#include "ProgressReporter.h"

namespace zarntool {

// One full list download into `directory`, showing its progress (or with
// `events` each event as a line) and the final event with the totals.
// Returns 0 when everything arrived, else the kind of the final event (or 1
// when the run could not start at all).
int RunListDownload(const std::string& listUrl, const std::string& listPath, const std::string& fileBaseUrl,
                    const std::string& directory, const TransferOptions& options);

// "file-done" for kind 7; "unknown" outside 0..15.
const char* EventName(int kind);

}  // namespace zarntool
