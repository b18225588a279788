#pragma once

#include <string>

// The process's authentication base URL: the deployment's service until a
// login dialog's debug settings replace it for the rest of the process.
// Read and replaced on the window thread only.
std::string AuthBaseUrl();
void ReplaceAuthBaseUrl(const std::string& url);
