/*
 * Holds the process's single Configuration as a function-local static, built on first use, and
 * sends the management lookups to its table.
 */
#include "app/Configuration.h"

Configuration& Config()
{
    static Configuration configuration;
    return configuration;
}

std::string ManagementValue(const std::string& key, const std::string& defaultValue)
{
    return Config().management.Value(key, defaultValue);
}

int ManagementInt(const std::string& key, int defaultValue)
{
    return Config().management.Int(key, defaultValue);
}

bool ManagementFlag(const std::string& key)
{
    return Config().management.Flag(key);
}
