#pragma once

#include <map>
#include <optional>
#include <string>

// Where saved secrets live instead of the settings files, which are plain
// text in the user's Documents folder and end up in support exports.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // True once `secret` is kept for `account`, replacing an earlier one.
    virtual bool Save(const std::string& account, const std::string& secret) = 0;
    // Nothing when no secret is kept for `account`.
    virtual std::optional<std::string> Load(const std::string& account) = 0;
    // True when nothing is kept for `account` afterwards.
    virtual bool Remove(const std::string& account) = 0;
};

// Keeps secrets for the life of the process only: for tests, and for programs
// that must not persist a password anywhere.
class MemoryCredentialStore final : public CredentialStore {
public:
    bool Save(const std::string& account, const std::string& secret) override
    {
        secrets_[account] = secret;
        return true;
    }

    std::optional<std::string> Load(const std::string& account) override
    {
        const auto it = secrets_.find(account);
        return it == secrets_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

    bool Remove(const std::string& account) override
    {
        secrets_.erase(account);
        return true;
    }

    bool Empty() const { return secrets_.empty(); }

private:
    std::map<std::string, std::string> secrets_;
};
