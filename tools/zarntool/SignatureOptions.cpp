/*
 * Takes the deployment and data-folder switches out of a command's arguments and, when a
 * deployment file is given, replaces the shared UpdateSignatures() check with one built from that
 * file's signature keys. The remaining arguments keep their order, so the command's own count
 * check sees only its operands.
 */
#include "SignatureOptions.h"

#include <cstdio>

#include "app/SignedFileCheck.h"
#include "host/Deployment.h"

namespace zarntool {

bool TakeSignatureOptions(const char* command, std::vector<std::string>& arguments)
{
    std::string deploymentFile;
    std::string dataDirectory;
    // i does not advance after an erase, because the next argument has moved into slot i; a
    // repeated switch keeps its last value.
    for (size_t i = 0; i < arguments.size();) {
        std::string* value = arguments[i] == "--deployment" ? &deploymentFile
                             : arguments[i] == "--data-dir" ? &dataDirectory
                                                            : nullptr;
        if (!value) {
            ++i;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            std::fprintf(stderr, "zarntool %s: %s needs a value\n", command, arguments[i].c_str());
            return false;
        }
        *value = arguments[i + 1];
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                        arguments.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    }
    if (deploymentFile.empty())
        return true;
    Deployment deployment = CurrentDeployment();
    if (!LoadDeploymentFile(deploymentFile, deployment)) {
        std::fprintf(stderr, "zarntool %s: cannot read %s\n", command, deploymentFile.c_str());
        return false;
    }
    // Adds a trailing slash, so "data" becomes "data/"; an empty folder stays empty.
    if (!dataDirectory.empty() && dataDirectory.back() != '/')
        dataDirectory += '/';
    UpdateSignatures() = SignedFileCheck(deployment.signatureKeys, dataDirectory);
    return true;
}

}  // namespace zarntool
