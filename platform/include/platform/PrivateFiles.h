#pragma once

#include <string>

#include "platform/NativeHandle.h"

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

// Replaces the file with `text` so that a crash leaves the old or the new
// content, never a mix: a 0600 temporary file beside it is written, flushed
// and renamed over it, and the folder is flushed. A symbolic link under the
// name is replaced, not followed. False, LastError() set, on failure.
bool ReplacePrivateFile(const std::string& path, const std::string& text);

// Holds an exclusive lock on a 0600 file for the object's lifetime, waiting
// while another process (or another holder in this one) has it. The lock
// goes when the holder ends, however it ends.
class PrivateFileLock {
public:
    explicit PrivateFileLock(const std::string& path);
    ~PrivateFileLock();
    PrivateFileLock(const PrivateFileLock&) = delete;
    PrivateFileLock& operator=(const PrivateFileLock&) = delete;

    // False, LastError() set, when the file could not be opened or locked.
    bool Held() const;

private:
    NativeHandle handle_ = kNoNativeHandle;
};

}  // namespace platform
