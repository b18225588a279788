/*
 * Stores the management file's entries as text and reads them back as text, clamped integers or
 * on/off flags.
 */
#include "app/ManagementTable.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

void ManagementTable::Insert(const std::string& key, const std::string& value)
{
    // emplace leaves an existing key untouched; Overwrite replaces it.
    entries_.emplace(key, value);
}

void ManagementTable::Overwrite(const std::string& key, const std::string& value)
{
    entries_.insert_or_assign(key, value);
}

std::string ManagementTable::Value(const std::string& key, const std::string& defaultValue) const
{
    const auto found = entries_.find(key);
    return found == entries_.end() ? defaultValue : found->second;
}

int ManagementTable::Int(const std::string& key, int defaultValue) const
{
    const auto found = entries_.find(key);
    if (found == entries_.end())
        return defaultValue;
    // Like atoi, without its undefined result for numbers out of range.
    const long number = std::strtol(found->second.c_str(), nullptr, 10);
    // Text without a leading number gives 0; a value beyond the int range is clamped to INT_MIN or
    // INT_MAX.
    return static_cast<int>(std::clamp<long>(number, INT_MIN, INT_MAX));
}

bool ManagementTable::Flag(const std::string& key) const
{
    // Only a value parsing to exactly 1, such as "1" or "1x", is on; "2" or "yes" is off.
    return Int(key, 0) == 1;
}
