#include "platform/UserPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/FileSystem.h"

namespace platform {
namespace {

std::string HomeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::string ConfigDirectory()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return config;
    return JoinPath(HomeDirectory(), ".config");
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs, e.g. XDG_DOCUMENTS_DIR="$HOME/Dokumente".
std::string DocumentsFromUserDirs()
{
    std::ifstream file(JoinPath(ConfigDirectory(), "user-dirs.dirs"));
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    for (std::string line; std::getline(file, line);) {
        if (line.compare(0, key.size(), key) != 0 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0)
            value = HomeDirectory() + value.substr(5);
        // user-dirs.dirs holds only absolute or $HOME-relative paths.
        if (IsAbsolutePath(value))
            return value;
    }
    return {};
}

}  // namespace

std::string ExecutableDirectory()
{
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return ".";
    const std::string path(buffer.data(), static_cast<size_t>(n));
    const auto slash = path.find_last_of(kPathSeparator);
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string DocumentsDirectory()
{
    std::string documents = DocumentsFromUserDirs();
    if (documents.empty())
        documents = JoinPath(HomeDirectory(), "Documents");
    while (documents.size() > 1 && documents.back() == kPathSeparator)
        documents.pop_back();
    return documents;
}

}  // namespace platform
