/*
 * Reads zarnlauncher_config.txt and applies each key-value line to the configuration's endpoints
 * or override switches. Lines it cannot split or apply are shown to the player, one message box
 * each.
 */
#include "app/OverrideFile.h"

#include <string_view>

#include "foundation/Stream/FileContents.h"
#include "host/LauncherUi.h"
#include "host/TextLines.h"

namespace {

constexpr char kFileName[] = "zarnlauncher_config.txt";
// A message box never needs more of a line than this.
constexpr size_t kMaxReportedLength = 4096;

struct EndpointKey {
    std::string_view key;
    void (Endpoints::*set)(const std::string&);
};

constexpr EndpointKey kEndpointKeys[] = {
    {"PatchServerHostName", &Endpoints::SetPatchServer},
    {"PatchServerHostNameOLD", &Endpoints::SetOldPatchBase},
    {"ManageStatusHostName", &Endpoints::SetManagementBase},
    {"PatchServerPrecedeHostName", &Endpoints::SetPrecedeBase},
    {"OidcAuthUrl_LINE", &Endpoints::SetOidcLineUrl},
    {"OidcAuthUrl_Twitter", &Endpoints::SetOidcTwitterUrl},
    {"OidcAuthProgID", &Endpoints::SetOidcProgramId},
};

struct SwitchKey {
    std::string_view key;
    // acceptsZero lets "0" clear the switch; reportsOtherValues decides whether any other value is
    // reported or silently ignored.
    int OverrideSwitches::*value;
    bool acceptsZero;
    bool reportsOtherValues;
};

constexpr SwitchKey kSwitchKeys[] = {
    {"IgnoreMaintenance", &OverrideSwitches::ignoreMaintenance, true, true},
    {"IsThreadDisplay", &OverrideSwitches::isThreadDisplay, true, true},
    {"DisablePatchCheck", &OverrideSwitches::disablePatchCheck, false, true},
    {"LauncherURLForceJp", &OverrideSwitches::launcherUrlForceJp, true, false},
};

void ReportLine(std::string_view line)
{
    Message message;
    message.caption = "zarnlauncher_config.txt Error";
    message.text = line.substr(0, kMaxReportedLength);
    message.icon = MessageIcon::Error;
    Ui().ShowMessage(message);
}

// False when the line is to be reported.
bool Apply(Configuration& config, const KeyValue& pair)
{
    // Endpoint keys take any value, even an empty one.
    for (const auto& endpoint : kEndpointKeys) {
        if (endpoint.key == pair.key) {
            (config.endpoints.*endpoint.set)(std::string(pair.value));
            return true;
        }
    }
    for (const auto& flag : kSwitchKeys) {
        if (flag.key != pair.key)
            continue;
        if (pair.value == "1" || (flag.acceptsZero && pair.value == "0"))
            config.switches.*flag.value = pair.value == "1" ? 1 : 0;
        else if (flag.reportsOtherValues)
            return false;
        return true;
    }
    // An unknown key is reported.
    return false;
}

}  // namespace

void ReadOverrideFile(Configuration& config)
{
    // The launcher directory's copy wins; the data directory's is read only when the first is
    // absent, and with neither nothing changes.
    auto content = Mirev::Stream::ReadFileContents(config.launcherDirectory + kFileName);
    if (!content)
        content = Mirev::Stream::ReadFileContents(config.dataDirectory + kFileName);
    if (content)
        ApplyOverrideText(*content, config);
}

void ApplyOverrideText(std::string_view content, Configuration& config)
{
    for (const std::string_view line : SplitLines(content)) {
        if (line.size() < 2 || line.front() == ';')
            continue;
        const auto pair = SplitKeyValue(line);
        if (!pair || !Apply(config, *pair))
            ReportLine(line);
    }
}
