#pragma once

#include <string>

namespace platform::detail {

// The user's home folder: $HOME, else the password database, else "/".
std::string HomeDirectory();
// $XDG_CONFIG_HOME, else ~/.config (relative values are ignored, as the XDG
// base directory rules say).
std::string ConfigHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::string DataHome();

// Creates `directory` and its missing parents with mode 0700, for data other
// users must not read. Existing folders are left as they are.
bool CreatePrivateDirectories(const std::string& directory);

}  // namespace platform::detail
