#pragma once

#include <string>

namespace zarntool {

// `zarntool login URL ACCOUNT`: logs in to the authentication service whose
// base URL is `baseUrl` (e.g. https://auth.example/auth/v1/) as the launcher
// does, with the password from the first line of standard input. Prints the
// result code, the user ID and whether a one-time password is required, never
// the token or the password. Returns the process exit code.
int RunLogin(const std::string& baseUrl, const std::string& account);

}  // namespace zarntool
