/*
 * Reads a whole file into memory, and replaces a file by writing a temporary sibling, syncing it
 * and renaming it over the target. Failures return false or nothing, with the error recorded
 * through Fail or SetLastError. ScopedFd closes the descriptor on each return path.
 */
#include "WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ErrorState.h"
#include "ScopedFd.h"
#include "platform/FileSystem.h"

namespace platform::detail {
namespace {

bool WriteAll(int fd, const std::string& content)
{
    size_t done = 0;
    // write may accept fewer bytes than asked, so the loop resumes at done; an interrupted call is
    // retried.
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    const ScopedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid())
        return Fail(std::optional<std::string>());
    std::string content;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n == 0)
            return content;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(std::optional<std::string>());
        }
        content.append(buffer, static_cast<size_t>(n));
    }
}

bool ReplaceWholeFile(const std::string& path, const std::string& content, mode_t mode)
{
    // A unique name, so two writers of the same file never share one.
    std::string temporary = path + ".XXXXXX";
    // mkostemp fills in the XXXXXX in place and creates the file with mode 0600, which fchmod then
    // changes to mode.
    const ScopedFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.Valid())
        return Fail(false);
    if (::fchmod(fd.Get(), mode) != 0 || !WriteAll(fd.Get(), content) || ::fsync(fd.Get()) != 0) {
        // errno is saved first because unlink may overwrite it.
        const int error = errno;
        ::unlink(temporary.c_str());
        SetLastError(error);
        return false;
    }
    if (!RenameReplace(temporary, path)) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace platform::detail
