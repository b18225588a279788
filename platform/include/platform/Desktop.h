#pragma once

#include <string>

namespace platform {

// Opens a URL in the user's browser, or a file or folder with its default
// program, through the desktop's opener. True when the opener started.
bool OpenWithDesktop(const std::string& target);

// Registers `executable` as the handler of the URL scheme `scheme` for this
// user, under the name `programId`; the desktop starts it as
// `executable -cbauth URL`. Quietly does nothing on failure.
bool RegisterUrlProtocol(const std::string& programId, const std::string& scheme, const std::string& executable);
// Removes what RegisterUrlProtocol(programId, ...) made.
bool RemoveUrlProtocol(const std::string& programId, const std::string& scheme);

}  // namespace platform
