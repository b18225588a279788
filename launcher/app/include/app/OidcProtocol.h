#pragma once

#include <string>

// Makes `executablePath` the handler of "cis-oidc://" links, under the
// program id of the endpoint record, so the browser can hand the OpenID
// answer back to the launcher. Failures stay silent: the player can still
// sign in with an account and password.
void RegisterOidcProtocol(const std::string& programId, const std::string& executablePath);
void RemoveOidcProtocol(const std::string& programId);
