#include "host/LauncherUi.h"

#include <atomic>
#include <cstdio>

namespace {

// Before the windows exist a message can only go to the terminal. Questions
// get No: nothing irreversible happens without a player to agree.
class StandardErrorUi final : public LauncherUi {
public:
    void ShowMessage(const Message& message) override { Write(message); }
    bool AskYesNo(const Message& message) override
    {
        Write(message);
        return false;
    }
    void ShowWarning(const Message& message) override { Write(message); }
    bool AskWarningYesNo(const Message& message) override
    {
        Write(message);
        return false;
    }

private:
    static void Write(const Message& message)
    {
        const std::string line = message.caption + ": " + message.text + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
};

StandardErrorUi& Fallback()
{
    static StandardErrorUi fallback;
    return fallback;
}

std::atomic<LauncherUi*> g_ui{nullptr};

}  // namespace

LauncherUi& Ui()
{
    LauncherUi* ui = g_ui.load();
    return ui ? *ui : Fallback();
}

void SetUi(LauncherUi* ui)
{
    g_ui.store(ui);
}
