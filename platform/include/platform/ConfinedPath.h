#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/File.h"

namespace platform {

// Files named by downloaded lists, reached beneath a trusted root folder.
//
// `relative` uses "/" (see SafeRelativePath). It is resolved from `root`
// without following any symbolic link, not even one that points back inside
// the root, and it never leaves the root: a link on the way fails with
// ELOOP, an absolute path or a ".." part with EXDEV. The root itself is
// taken as given. Failures return a closed File, false or nothing and set
// LastError(). Thread-safe.

// Opens root/relative with the mode's meaning (File::Open). A directory fails
// with EISDIR.
File OpenBeneath(const std::string& root, const std::string& relative, File::Mode mode);

// Creates every missing folder of root/relativeDirectory (mode 0755). An
// empty `relativeDirectory` is the root itself.
bool CreateDirectoriesBeneath(const std::string& root, const std::string& relativeDirectory);

// Moves root/from onto root/to, replacing `to` in one step (a link named `to`
// is replaced, never followed), then makes the new entry durable. Both must be
// on the same file system.
bool RenameBeneath(const std::string& root, const std::string& from, const std::string& to);

// Deletes the file root/relative (a link there is deleted, not followed).
bool RemoveBeneath(const std::string& root, const std::string& relative);

// Sizes of many files beneath one root, as a quick check of a whole list
// needs them: each folder is opened once beneath the root (never through a
// link) and kept open, and each file then costs one stat of its last part,
// not followed if it is a link. One per thread.
class ConfinedFileSizes {
public:
    explicit ConfinedFileSizes(std::string root);
    ~ConfinedFileSizes();
    ConfinedFileSizes(const ConfinedFileSizes&) = delete;
    ConfinedFileSizes& operator=(const ConfinedFileSizes&) = delete;

    // The size of the regular file root/relative; nothing for a link, a
    // folder, a missing file or a path that would leave the root.
    std::optional<uint64_t> RegularFileSize(const std::string& relative);

private:
    void CloseFolders();

    std::string root_;
    std::unordered_map<std::string, int> folders_;  // folder beneath the root -> descriptor, -1 when unusable
    std::string folder_, leaf_;                      // the last path asked for, split
};

// Bytes an unprivileged user may still write to the file system that holds
// `directory`.
std::optional<uint64_t> FreeSpace(const std::string& directory);

// The name this process downloads `path` to before renaming it into place:
// "PATH.zarn-PID.tmp", in the same folder.
std::string TemporaryNameFor(const std::string& path);

// Deletes the "*.zarn-PID.tmp" files directly in root/relativeDirectory that
// this process or a process that no longer runs left behind. Files of a
// running process stay. Returns how many were deleted.
int RemoveStaleTemporaryFiles(const std::string& root, const std::string& relativeDirectory);

}  // namespace platform
