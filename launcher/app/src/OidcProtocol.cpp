/*
 * Registers and removes the "cis-oidc" URL scheme for the given program id, so scheme links start
 * the launcher.
 */
#include "app/OidcProtocol.h"

#include "platform/Desktop.h"

namespace {
constexpr char kScheme[] = "cis-oidc";
}  // namespace

void RegisterOidcProtocol(const std::string& programId, const std::string& executablePath)
{
    platform::RegisterUrlProtocol(programId, kScheme, executablePath);
}

void RemoveOidcProtocol(const std::string& programId)
{
    platform::RemoveUrlProtocol(programId, kScheme);
}
