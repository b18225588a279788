#pragma once

#include <string>
#include <vector>

namespace zarntool {

// Takes "--deployment FILE" and "--data-dir DIR" out of `arguments`: with
// them a command checks the lists it fetches as the launcher installed with
// that deployment file would (the keys it pins, and the replay store in that
// data folder). Without a deployment file nothing is checked, as for a
// launcher that pins no key. False, with the reason on stderr, when a value
// is missing or the file cannot be read.
bool TakeSignatureOptions(const char* command, std::vector<std::string>& arguments);

}  // namespace zarntool
