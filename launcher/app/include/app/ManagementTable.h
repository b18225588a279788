#pragma once

#include <map>
#include <string>

// The "key=value" pairs of the management file: maintenance state, servers,
// feature switches.
class ManagementTable {
public:
    // Keeps the value already there: the first line of a key wins.
    void Insert(const std::string& key, const std::string& value);
    void Overwrite(const std::string& key, const std::string& value);

    std::string Value(const std::string& key, const std::string& defaultValue) const;
    // The value's leading decimal number with an optional sign (0 when it has
    // none, clamped to int); `defaultValue` when the key is missing.
    int Int(const std::string& key, int defaultValue) const;
    // Present with the number 1.
    bool Flag(const std::string& key) const;

    const std::map<std::string, std::string>& Entries() const { return entries_; }

private:
    std::map<std::string, std::string> entries_;
};
