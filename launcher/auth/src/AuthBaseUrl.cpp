/*
 * Holds a process-wide replacement for the auth service's base URL. AuthBaseUrl returns it when
 * set and the deployment's default otherwise, so setting an empty string restores the default.
 */
#include "auth/AuthBaseUrl.h"

#include "auth/AuthClient.h"

namespace {

// Empty while the deployment's service applies.
std::string& Replacement()
{
    static std::string replacement;
    return replacement;
}

}  // namespace

std::string AuthBaseUrl()
{
    return Replacement().empty() ? AuthClient::DefaultBaseUrl() : Replacement();
}

void ReplaceAuthBaseUrl(const std::string& url)
{
    Replacement() = url;
}
