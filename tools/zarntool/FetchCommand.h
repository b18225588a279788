#pragma once

#include <string>

namespace zarntool {

// Downloads `url` into `file` with the digest on and prints the MD5 text.
// Returns the process exit code.
int RunFetch(const std::string& url, const std::string& file);

}  // namespace zarntool
