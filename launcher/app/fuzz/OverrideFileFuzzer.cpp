// The override file is whatever sits beside the launcher: any bytes must be
// applied or reported line by line, without a crash or an overread, and no
// box may grow beyond what a player can read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/OverrideFile.h"
#include "host/LauncherUi.h"

namespace {

constexpr size_t kMaxBoxText = 4096;

// Counts the boxes instead of showing them, and checks each one.
class CountingUi final : public LauncherUi {
public:
    void ShowMessage(const Message& message) override
    {
        if (message.caption != "zarnlauncher_config.txt Error" || message.icon != MessageIcon::Error ||
            message.text.size() > kMaxBoxText || message.text.empty())
            std::abort();
        ++shown;
    }
    bool AskYesNo(const Message&) override { std::abort(); }
    void ShowWarning(const Message&) override { std::abort(); }
    bool AskWarningYesNo(const Message&) override { std::abort(); }

    size_t shown = 0;
};

bool IsSwitch(int value)
{
    return value == 0 || value == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    CountingUi ui;
    SetUi(&ui);
    Configuration config;
    config.endpoints.SetDefaultEndpoints(false);
    ApplyOverrideText(content, config);
    SetUi(nullptr);

    // At most one box a line.
    size_t lines = 1;
    for (const char c : content)
        lines += c == '\n';
    if (ui.shown > lines)
        std::abort();
    const OverrideSwitches& switches = config.switches;
    if (!IsSwitch(switches.ignoreMaintenance) || !IsSwitch(switches.isThreadDisplay) ||
        !IsSwitch(switches.disablePatchCheck) || !IsSwitch(switches.launcherUrlForceJp))
        std::abort();
    // Derived URLs follow their base, whatever the base.
    const EndpointRecord& record = config.endpoints.Record();
    if (record.versionUrl != record.patchBase + "version.ver" ||
        record.precedeVersionUrl != record.precedeBase + "version.ver")
        std::abort();
    return 0;
}
