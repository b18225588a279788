// The management file comes from the operators' server: any bytes must fill
// the table without a crash or an overread, with pairs the launcher can use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/ManagementFile.h"

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool Trimmed(std::string_view text)
{
    return text.empty() || (!IsSpace(text.front()) && !IsSpace(text.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    Configuration config;
    config.endpoints.SetDefaultEndpoints(false);
    const std::string managementUrl = config.endpoints.Record().managementUrl;
    const ManagementServers servers = ReadManagementTable(content, config);

    for (const auto& [key, value] : config.management.Entries()) {
        // A key never reaches past its line or its "=", and both sides are
        // trimmed (blanks before "=" leave an empty key, as the format has it).
        if (key.find('=') != std::string::npos || key.find('\n') != std::string::npos ||
            value.find('\n') != std::string::npos || !Trimmed(key) || !Trimmed(value))
            std::abort();
        if (key.size() + value.size() >= size)
            std::abort();
        static_cast<void>(config.management.Int(key, 0));
    }
    // The last "PatchURL" moves the patch base; the management file stays where it was.
    const EndpointRecord& record = config.endpoints.Record();
    if (config.management.Entries().count("PatchURL") &&
        (record.patchBase != servers.patchUrl || record.versionUrl != servers.patchUrl + "version.ver"))
        std::abort();
    if (record.managementUrl != managementUrl)
        std::abort();
    return 0;
}
