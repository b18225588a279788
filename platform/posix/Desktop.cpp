#include "platform/Desktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "DesktopEntry.h"
#include "ErrorState.h"
#include "MimeAppsList.h"
#include "UserDirectories.h"
#include "WholeFile.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

namespace platform {
namespace {

bool IsAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiAlnum(char c)
{
    return IsAsciiAlpha(c) || (c >= '0' && c <= '9');
}

// Both end up in file names and in lines of mimeapps.list, so they keep to
// the characters desktop file ids and URL schemes allow.
bool IsValidProgramId(std::string_view id)
{
    if (id.empty() || id.front() == '.')
        return false;
    for (const char c : id)
        if (!IsAsciiAlnum(c) && c != '.' && c != '-' && c != '_')
            return false;
    return true;
}

bool IsValidScheme(std::string_view scheme)
{
    if (scheme.empty() || !IsAsciiAlpha(scheme.front()))
        return false;
    for (const char c : scheme)
        if (!IsAsciiAlnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

// Desktop entry quoting: an argument with a reserved character goes in
// double quotes, with ", `, $ and \ escaped inside. A plain one stays bare,
// which also suits the simple opener of xdg-open that splits at spaces.
std::string ExecArgument(std::string_view argument)
{
    const bool quote = argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string_view::npos;
    std::string result = quote ? "\"" : "";
    for (const char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            result += '\\';
        else if (c == '%')
            result += '%';  // "%%" is a literal percent sign, not a field code
        result += c;
    }
    return quote ? result + '"' : result;
}

// The escapes of a desktop entry string value, applied on top of the quoting.
std::string EscapedValue(std::string_view value)
{
    std::string result;
    for (const char c : value) {
        switch (c) {
        case '\\': result += "\\\\"; break;
        case '\n': result += "\\n"; break;
        case '\t': result += "\\t"; break;
        case '\r': result += "\\r"; break;
        default: result += c;
        }
    }
    return result;
}

std::string ApplicationsDirectory()
{
    return JoinPath(detail::DataHome(), "applications");
}

std::string DesktopFilePath(const std::string& programId)
{
    return JoinPath(ApplicationsDirectory(), programId + ".desktop");
}

std::string MimeAppsPath()
{
    return JoinPath(detail::ConfigHome(), "mimeapps.list");
}

// The current text, or "" when there is no file yet.
std::optional<std::string> ReadIfPresent(const std::string& path)
{
    auto text = detail::ReadWholeFile(path);
    if (!text && LastError() == ENOENT)
        return std::string();
    return text;
}

// The command of the handler this user registered for the URL's scheme, as
// the desktop entry rules read it. xdg-open without a desktop splits the
// Exec line at spaces and so cannot start a program whose path has some;
// the user's own registrations are started here instead.
std::vector<std::string> UserSchemeHandler(const std::string& target)
{
    const size_t colon = target.find(':');
    if (colon == std::string::npos)
        return {};
    std::string scheme = target.substr(0, colon);
    if (!IsValidScheme(scheme))
        return {};
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto mimeApps = detail::ReadWholeFile(MimeAppsPath());
    if (!mimeApps)
        return {};
    const std::string desktopId = detail::MimeAppsList(*mimeApps).Default("x-scheme-handler/" + scheme);
    if (desktopId.empty() || desktopId.find('/') != std::string::npos)
        return {};
    const auto entry = detail::ReadWholeFile(JoinPath(ApplicationsDirectory(), desktopId));
    return entry ? detail::DesktopEntry(*entry).Command(target) : std::vector<std::string>{};
}

bool Refuse()
{
    detail::SetLastError(EINVAL);
    return false;
}

}  // namespace

bool OpenWithDesktop(const std::string& target)
{
    const std::vector<std::string> command = UserSchemeHandler(target);
    if (!command.empty())
        return StartProgram(command.front(), {command.begin() + 1, command.end()});
    return StartProgram("xdg-open", {target});
}

bool OpenNetworkSettings()
{
    struct SettingsProgram {
        const char* program;
        std::vector<std::string> arguments;
    };
    // The desktops' own proxy pages first; NetworkManager's editor has at
    // least the connections.
    const SettingsProgram programs[] = {
        {"gnome-control-center", {"network"}},
        {"systemsettings", {"kcm_proxy"}},
        {"kcmshell5", {"proxy"}},
        {"nm-connection-editor", {}},
    };
    for (const SettingsProgram& settings : programs)
        if (StartProgram(settings.program, settings.arguments))
            return true;
    return false;
}

bool RegisterUrlProtocol(const std::string& programId, const std::string& scheme, const std::string& executable)
{
    if (!IsValidProgramId(programId) || !IsValidScheme(scheme) || executable.empty())
        return Refuse();
    const std::string desktopFile = DesktopFilePath(programId);
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=" + programId + "\n"
                              "NoDisplay=true\n"
                              "MimeType=x-scheme-handler/" + scheme + ";\n"
                              "Exec=" + EscapedValue(ExecArgument(executable)) + " -cbauth %u\n";
    if (!detail::CreatePrivateDirectories(ApplicationsDirectory()) ||
        !detail::ReplaceWholeFile(desktopFile, entry, 0644))
        return false;

    if (!detail::CreatePrivateDirectories(detail::ConfigHome()))
        return false;
    const auto text = ReadIfPresent(MimeAppsPath());
    if (!text)
        return false;
    detail::MimeAppsList list(*text);
    list.SetDefault("x-scheme-handler/" + scheme, programId + ".desktop");
    return detail::ReplaceWholeFile(MimeAppsPath(), list.Text(), 0644);
}

bool RemoveUrlProtocol(const std::string& programId, const std::string& scheme)
{
    if (!IsValidProgramId(programId) || !IsValidScheme(scheme))
        return Refuse();
    if (::unlink(DesktopFilePath(programId).c_str()) != 0 && errno != ENOENT)
        return detail::Fail(false);
    const auto text = ReadIfPresent(MimeAppsPath());
    if (!text)
        return false;
    detail::MimeAppsList list(*text);
    if (!list.RemoveDefault("x-scheme-handler/" + scheme, programId + ".desktop"))
        return true;
    return detail::ReplaceWholeFile(MimeAppsPath(), list.Text(), 0644);
}

}  // namespace platform
