/*
 * Reads the Exec value of a desktop entry's text and turns it into an argument vector for opening
 * one target. The constructor does all the parsing of the text: it keeps the first Exec value in
 * the [Desktop Entry] group, with the string escapes undone. Command can then be called any number
 * of times. Each call splits the stored value by the quoting rules, expands the field codes and
 * places the target.
 */
#include "DesktopEntry.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace platform::detail {
namespace {

constexpr std::string_view kEntryGroup = "[Desktop Entry]";

// The escapes of a string value: \s \n \t \r \\.
std::string Unescaped(std::string_view value)
{
    std::string result;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape, so it is copied unchanged.
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': result += ' '; break;
        case 'n': result += '\n'; break;
        case 't': result += '\t'; break;
        case 'r': result += '\r'; break;
        case '\\': result += '\\'; break;
        // For example, the two characters backslash and quote are both kept here, so
        // SplitArguments can read them as a quote that does not end a quoted argument.
        default:  // not a string escape: left for the quoting rules
            result += '\\';
            result += value[i];
        }
    }
    return result;
}

// Splits at unquoted blanks; inside double quotes a backslash keeps the
// next ", `, $ or \ as it is. Nothing for an unterminated quote.
std::optional<std::vector<std::string>> SplitArguments(std::string_view line)
{
    std::vector<std::string> arguments;
    std::string current;
    // Kept apart from whether current is empty, so a quoted empty argument such as "" still yields
    // an empty string argument.
    bool inArgument = false;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else if (c == '\\' && i + 1 < line.size() && std::string_view("\"`$\\").find(line[i + 1]) != std::string_view::npos)
                current += line[++i];
            else
                current += c;
        } else if (c == ' ' || c == '\t') {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            inArgument = true;
            if (c == '"')
                quoted = true;
            else
                current += c;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

}  // namespace

DesktopEntry::DesktopEntry(const std::string& text)
{
    bool inEntry = false;
    for (size_t start = 0; start < text.size();) {
        // find gives npos on a last line without a newline; min clamps it to the text's end, and
        // start then passes the size and ends the loop.
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        // Any group header ends the entry group unless it equals "[Desktop Entry]" exactly, so
        // Exec keys in every other group are ignored.
        if (line.starts_with('['))
            inEntry = line == kEntryGroup;
        else if (inEntry && line.starts_with("Exec=") && !found_) {
            // Only the first Exec key of the group is used; found_ keeps later ones from replacing
            // it.
            exec_ = Unescaped(line.substr(5));
            found_ = true;
        }
    }
}

std::vector<std::string> DesktopEntry::Command(const std::string& target) const
{
    if (!found_)
        return {};
    const auto arguments = SplitArguments(exec_);
    // An unterminated quote or a blank Exec value gives no command.
    if (!arguments || arguments->empty())
        return {};
    std::vector<std::string> command;
    bool targetPlaced = false;
    for (const std::string& argument : *arguments) {
        std::string expanded;
        bool dropped = false;
        for (size_t i = 0; i < argument.size(); ++i) {
            // A percent sign that ends an argument is copied literally.
            if (argument[i] != '%' || i + 1 == argument.size()) {
                expanded += argument[i];
                continue;
            }
            const char code = argument[++i];
            if (code == '%') {
                expanded += '%';
            } else if (code == 'u' || code == 'U' || code == 'f' || code == 'F') {
                // Each file or URL code gets the whole target, so an argument holding two such
                // codes holds the target twice.
                expanded += target;
                targetPlaced = true;
            } else {
                dropped = true;  // icon, name, location and the deprecated codes
            }
        }
        // An argument made only of dropped codes, such as %i, disappears, while --icon=%i stays as
        // --icon=. Example: "/opt/my app/run" %c %u with target x gives the two arguments /opt/my
        // app/run and x.
        if (!(dropped && expanded.empty()))
            command.push_back(std::move(expanded));
    }
    if (command.empty())
        return {};
    // With no file or URL code in the line, the target is appended as the last argument.
    if (!targetPlaced)
        command.push_back(target);
    return command;
}

}  // namespace platform::detail
