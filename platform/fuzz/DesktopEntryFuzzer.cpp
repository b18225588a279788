// Desktop entries are files any program of the user's may have written: any
// bytes must give a command or nothing, without a crash or an overread, and
// the address we open must arrive whole in exactly the places asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../posix/DesktopEntry.h"

namespace {

// Blanks, quotes and field codes of its own: none of them may be read as the
// Exec line's.
constexpr char kTarget[] = "cis-oidc://callback?result=0&authToken=a %u \"b\" \\c";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const platform::detail::DesktopEntry entry(text);
    const std::vector<std::string> command = entry.Command(kTarget);
    if (command.empty())
        return 0;
    bool targetSeen = false;
    for (const std::string& argument : command)
        targetSeen = targetSeen || argument.find(kTarget) != std::string::npos;
    if (!targetSeen)
        std::abort();
    // The entry's text is the only source of anything but the target.
    if (text.find("Exec=") == std::string::npos)
        std::abort();
    // The same entry gives the same command every time.
    if (entry.Command(kTarget) != command)
        std::abort();
    return 0;
}
