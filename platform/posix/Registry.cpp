#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>

#include "ErrorState.h"
#include "RegistryFile.h"
#include "ScopedFd.h"
#include "UserDirectories.h"
#include "WholeFile.h"
#include "platform/FileSystem.h"

namespace platform::registry {
namespace {

using detail::RegistryFile;

std::string Directory()
{
    return JoinPath(detail::ConfigHome(), "ORMA/ZARNORBIT");
}

std::string FilePath()
{
    return JoinPath(Directory(), "registry");
}

// A missing or unreadable file holds no values.
RegistryFile Load()
{
    const auto text = detail::ReadWholeFile(FilePath());
    return text ? RegistryFile::Parse(*text) : RegistryFile();
}

// Writers take turns through a lock file beside the store: each one reads,
// changes and replaces the whole file, so two at once would lose a change.
// Readers need no lock, as the file is only ever replaced whole.
template <class Change>
bool Update(Change change)
{
    if (!detail::CreatePrivateDirectories(Directory()))
        return false;
    const std::string lockPath = JoinPath(Directory(), "registry.lock");
    const detail::ScopedFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.Valid())
        return detail::Fail(false);
    while (::flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return detail::Fail(false);
    }
    RegistryFile file = Load();
    if (!change(file))
        return true;
    return detail::ReplaceWholeFile(FilePath(), file.Text(), 0600);
}

}  // namespace

std::optional<uint32_t> ReadDword(const std::string& key, const std::string& name)
{
    return Load().Dword(key, name);
}

std::optional<std::string> ReadString(const std::string& key, const std::string& name)
{
    return Load().String(key, name);
}

bool WriteDword(const std::string& key, const std::string& name, uint32_t value)
{
    return Update([&](RegistryFile& file) {
        file.SetDword(key, name, value);
        return true;
    });
}

bool WriteString(const std::string& key, const std::string& name, const std::string& value)
{
    return Update([&](RegistryFile& file) {
        file.SetString(key, name, value);
        return true;
    });
}

bool DeleteValue(const std::string& key, const std::string& name)
{
    return Update([&](RegistryFile& file) { return file.Remove(key, name); });
}

}  // namespace platform::registry
