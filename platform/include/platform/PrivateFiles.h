#pragma once

#include <string>

namespace platform {

// What is the player's alone (the data folder, settings, logs: they name the
// account) is kept from other users of the machine, whatever the umask.

// Creates `directory` (not its parents) with mode 0700; an existing folder
// loses every permission of group and others. A symbolic link is left as it
// is and counts when it leads to a folder. False, LastError() set, when it
// cannot be made or is no folder.
bool CreatePrivateDirectory(const std::string& directory);

// Sets an existing file, not a symbolic link, to 0600. False, LastError() set, on failure.
bool MakeFilePrivate(const std::string& path);

// Appends `text` to the file, created 0600 when missing; an existing file
// becomes 0600 too. A symbolic link is refused. False, LastError() set, on failure.
bool AppendToPrivateFile(const std::string& path, const std::string& text);

}  // namespace platform
