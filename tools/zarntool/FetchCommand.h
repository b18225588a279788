#pragma once

#include <string>

#include "ProgressReporter.h"

namespace zarntool {

// Downloads `url` into `file` with the digest on and prints the MD5 text;
// the progress goes to stderr, or as JSON lines to stdout. Returns the
// process exit code.
int RunFetch(const std::string& url, const std::string& file, const TransferOptions& options);

}  // namespace zarntool
