/*
 * Locates the running executable through /proc/self/exe, and the user's documents folder from the
 * XDG_DOCUMENTS_DIR entry of user-dirs.dirs before falling back to ~/Documents.
 */
#include "platform/UserPaths.h"

#include <unistd.h>

#include <fstream>
#include <vector>

#include "UserDirectories.h"
#include "platform/FileSystem.h"

namespace platform {
namespace {

// XDG_DOCUMENTS_DIR from user-dirs.dirs, e.g. XDG_DOCUMENTS_DIR="$HOME/Dokumente".
std::string DocumentsFromUserDirs()
{
    std::ifstream file(JoinPath(detail::ConfigHome(), "user-dirs.dirs"));
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    for (std::string line; std::getline(file, line);) {
        // The prefix test comes first, so back() is never reached on an empty line; a line whose
        // value lacks the closing quote is skipped.
        if (line.compare(0, key.size(), key) != 0 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // For "$HOME/Dokumente" the five characters are replaced, giving the home folder followed
        // by "/Dokumente".
        if (value.compare(0, 5, "$HOME") == 0)
            value = detail::HomeDirectory() + value.substr(5);
        // user-dirs.dirs holds only absolute or $HOME-relative paths.
        if (IsAbsolutePath(value))
            return value;
    }
    return {};
}

}  // namespace

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    // readlink adds no terminator, so the string is built from the returned length n.
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string ExecutableDirectory()
{
    const std::string path = ExecutablePath();
    if (path.empty())
        return ".";
    return ParentOf(path);
}

std::string DocumentsDirectory()
{
    std::string documents = DocumentsFromUserDirs();
    if (documents.empty())
        documents = JoinPath(detail::HomeDirectory(), "Documents");
    return WithoutTrailingSeparators(documents);
}

}  // namespace platform
