#pragma once

#include <string>
#include <vector>

namespace zarntool {

// `zarntool verify FILE (--key PUBKEY | --key-file FILE.pub)...`: checks FILE
// against FILE.minisig as the launcher checks a downloaded list: signed by one
// of the given keys, over this content and trusted comment, naming FILE's own
// name and a timestamp. Prints what the signature vouches for and exits 0, or
// says why it is refused and exits 1.
int RunVerify(const std::vector<std::string>& arguments);

}  // namespace zarntool
