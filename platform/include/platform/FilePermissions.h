#pragma once

#include <string>

namespace platform {

// Whether every user of the machine may read (and run) the file: group and
// others have read and execute.
bool HasUsersEntry(const std::string& path);
// Makes the file readable and runnable by everyone (0755) unless it already
// is; true when nothing had to be done or the change was made.
bool RepairFilePermissions(const std::string& path);

}  // namespace platform
