// Runs credential store calls given on the command line against the desktop's
// Secret Service and prints one line per call, so a test can drive the store
// inside a D-Bus session of its own.
//   available | save ACCOUNT SECRET | load ACCOUNT | remove ACCOUNT
// or, on the launcher's settings store kept in DATA_DIR with that service:
//   settings LAUNCHER_DIR DATA_DIR CALL...
//   CALL: write-password SECRET | read-password | save | reload | export | import

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "settings/UserSettings.h"
#include "settings/SecretServiceCredentialStore.h"

namespace {

int Settings(const std::string& launcherDirectory, const std::string& dataDirectory,
             const std::vector<std::string>& calls)
{
    UserSettings settings;
    settings.SetDirectories(launcherDirectory, dataDirectory);
    settings.SetCredentialStore(std::make_shared<SecretServiceCredentialStore>());
    settings.LoadSettings();
    const auto ok = [](bool done) { return done ? "ok" : "failed"; };
    for (size_t i = 0; i < calls.size(); ++i) {
        const std::string& call = calls[i];
        if (call == "write-password" && i + 1 < calls.size()) {
            settings.WriteString(SettingKeys::kPassword, calls[++i]);
            std::printf("write-password\n");
        } else if (call == "read-password") {
            std::printf("password [%s]\n", settings.ReadString(SettingKeys::kPassword).value_or("none").c_str());
        } else if (call == "save") {
            std::printf("save %s\n", ok(settings.SaveSettings()));
        } else if (call == "reload") {
            settings.LoadSettings();  // what leaving the settings without saving does
            std::printf("reload\n");
        } else if (call == "export") {
            std::printf("export %s\n", ok(settings.ExportSettings()));
        } else if (call == "import") {
            std::printf("import %s\n", ok(settings.ImportSettings()));
        } else {
            std::fprintf(stderr, "secret_store_probe: unknown settings call %s\n", call.c_str());
            return 2;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.size() >= 3 && words[0] == "settings")
        return Settings(words[1], words[2], {words.begin() + 3, words.end()});
    SecretServiceCredentialStore store;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& call = words[i];
        const size_t needed = call == "save" ? 2 : call == "available" ? 0 : 1;
        if (words.size() - i - 1 < needed) {
            std::fprintf(stderr, "secret_store_probe: %s needs %zu arguments\n", call.c_str(), needed);
            return 2;
        }
        if (call == "available") {
            std::printf("available %s\n", SecretServiceCredentialStore::Available() ? "yes" : "no");
        } else if (call == "save") {
            std::printf("save %s\n", store.Save(words[i + 1], words[i + 2]) ? "ok" : "failed");
        } else if (call == "load") {
            const auto secret = store.Load(words[i + 1]);
            std::printf("load %s\n", secret ? ("[" + *secret + "]").c_str() : "none");
        } else if (call == "remove") {
            std::printf("remove %s\n", store.Remove(words[i + 1]) ? "ok" : "failed");
        } else {
            std::fprintf(stderr, "secret_store_probe: unknown call %s\n", call.c_str());
            return 2;
        }
        i += needed;
    }
    return 0;
}
