#pragma once

#include <string>

namespace platform {

// Opens a URL in the user's browser, or a file or folder with its default
// program, through the desktop's opener. A URL whose scheme has a handler
// among this user's own desktop entries (as RegisterUrlProtocol makes them)
// starts that handler directly, its Exec line read by the desktop entry
// rules. True when the opener or handler started.
bool OpenWithDesktop(const std::string& target);

// Opens the desktop's network and proxy settings with the first settings
// program of GNOME, KDE or NetworkManager that starts. False when none did.
bool OpenNetworkSettings();

// Registers `executable` as the handler of the URL scheme `scheme` for this
// user, under the name `programId`; the desktop starts it as
// `executable -cbauth URL`. Quietly does nothing on failure.
bool RegisterUrlProtocol(const std::string& programId, const std::string& scheme, const std::string& executable);
// Removes what RegisterUrlProtocol(programId, ...) made.
bool RemoveUrlProtocol(const std::string& programId, const std::string& scheme);

}  // namespace platform
