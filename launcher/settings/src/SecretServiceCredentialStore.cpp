/*
 * A credential store that passes each call unchanged to the platform secret store, keyed by
 * account name; every result, including Load's empty optional, comes from there.
 */
#include "settings/SecretServiceCredentialStore.h"

#include "platform/SecretStore.h"

bool SecretServiceCredentialStore::Available()
{
    return platform::secrets::Available();
}

bool SecretServiceCredentialStore::Save(const std::string& account, const std::string& secret)
{
    return platform::secrets::Save(account, secret);
}

std::optional<std::string> SecretServiceCredentialStore::Load(const std::string& account)
{
    return platform::secrets::Load(account);
}

bool SecretServiceCredentialStore::Remove(const std::string& account)
{
    return platform::secrets::Remove(account);
}
