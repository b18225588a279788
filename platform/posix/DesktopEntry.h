#pragma once

#include <string>
#include <vector>

namespace platform::detail {

// A desktop entry file as far as starting its program goes: the Exec line
// of its [Desktop Entry] group, unquoted and with its field codes filled in
// the way the desktop entry rules say, so that a program path with spaces
// or quotes arrives whole.
class DesktopEntry {
public:
    explicit DesktopEntry(const std::string& text);

    // The program and its arguments for opening `target`; empty when the
    // entry has no usable Exec line. `target` takes the place of %u, %U,
    // %f or %F, or comes last when the line has none of them.
    std::vector<std::string> Command(const std::string& target) const;

private:
    std::string exec_;
    bool found_ = false;
};

}  // namespace platform::detail
