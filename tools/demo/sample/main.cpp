// zarndemogen: writes the demo game's server tree, or points an install
// directory at the demo servers.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "demo/SampleGame.h"
#include "demo/SampleInstall.h"
#include "demo/SampleServerTree.h"

namespace {

// Both command forms share this text, and every wrong call prints it and exits with 2.
constexpr const char* kUsage =
    "usage: zarndemogen server ROOT HOST [--sign-key SECRETKEY]\n"
    "         the patch and master bases below web root ROOT, served as https://HOST/;\n"
    "         with a minisign key (made with -W), every list signed as LIST.minisig\n"
    "       zarndemogen install DIR HOST AUTH_HOST [PAGE_HOST] [--overseas]\n"
    "         the launcher's override and deployment files and an outdated version.ver in\n"
    "         DIR, for the patch servers at HOST, the authentication service at AUTH_HOST\n"
    "         and the launcher page at https://PAGE_HOST/\n"
    "  (hosts as 127.0.0.1:PORT)\n";

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> operands;
    bool overseas = false;
    std::string signKey;
    // Options may come before, between or after the operands. Any other argument that starts with
    // "-" ends in the usage text.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--overseas") {
            overseas = true;
        } else if (argument == "--sign-key" && i + 1 < argc && signKey.empty()) {
            signKey = argv[++i];
        } else if (argument.rfind("-", 0) == 0) {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            operands.push_back(argument);
        }
    }
    // With no operands the command is empty and matches neither form below, so the usage text
    // follows.
    const std::string command = operands.empty() ? "" : operands[0];
    try {
        // "--overseas" belongs only to install and "--sign-key" only to server. Either one given
        // to the other command ends in the usage text.
        if (command == "server" && operands.size() == 3 && !overseas) {
            SampleServerTree::Write(SampleGame(), operands[1], operands[2]);
            // Signing runs after the whole tree is written. If minisign fails, the written tree
            // stays in place and the program exits with 1.
            if (!signKey.empty())
                SampleServerTree::Sign(operands[1], signKey);
            return 0;
        }
        if (command == "install" && (operands.size() == 4 || operands.size() == 5) && signKey.empty()) {
            // Without PAGE_HOST the page host is empty, and the deployment file then names no
            // launcher page.
            SampleInstall::Write(operands[1], {operands[2], operands[3], operands.size() == 5 ? operands[4] : ""},
                                 overseas);
            return 0;
        }
    } catch (const std::exception& error) {
        // Failures while writing or signing exit with 1, which keeps them apart from the usage
        // errors' 2.
        std::fprintf(stderr, "zarndemogen: %s\n", error.what());
        return 1;
    }
    std::fputs(kUsage, stderr);
    return 2;
}
