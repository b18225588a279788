// Runs credential store calls given on the command line against the desktop's
// Secret Service and prints one line per call, so a test can drive the store
// inside a D-Bus session of its own.
//   available | save ACCOUNT SECRET | load ACCOUNT | remove ACCOUNT

#include <cstdio>
#include <string>
#include <vector>

#include "settings/SecretServiceCredentialStore.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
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
