#pragma once

#include <string>
#include <vector>

namespace zarntool {

// Whether a file of a server tree decides what the launcher installs or runs,
// so that it needs a signature: the management file, version files, the
// launcher list, the patch lists and the pre-download lists ("patchlist*.txt").
bool IsSignedListName(const std::string& fileName);

// `zarntool publish DIR --key SECRETKEY`: signs every list below DIR with the
// stock minisign (`minisign -S -s SECRETKEY -m FILE`, a key made with -W, so
// no passphrase is asked), writing FILE.minisig beside each. Exits 0 when all
// were signed, 1 at the first one minisign could not sign or when DIR holds
// no list.
int RunPublish(const std::vector<std::string>& arguments);

}  // namespace zarntool
