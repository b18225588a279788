#pragma once

#include "settings/CredentialStore.h"

// Saved secrets in the desktop's Secret Service (a keyring such as GNOME
// Keyring or KWallet). Every call fails quietly when no service is reachable,
// so callers fall back to not saving.
class SecretServiceCredentialStore final : public CredentialStore {
public:
    // True when a service answers now.
    static bool Available();

    bool Save(const std::string& account, const std::string& secret) override;
    std::optional<std::string> Load(const std::string& account) override;
    bool Remove(const std::string& account) override;
};
