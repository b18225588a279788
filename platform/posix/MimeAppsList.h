#pragma once

#include <string>
#include <vector>

namespace platform::detail {

// The text of a mimeapps.list, edited line by line so that whatever else the
// user or the desktop keeps in it stays as it was.
class MimeAppsList {
public:
    explicit MimeAppsList(const std::string& text);

    // Makes `desktopId` the default for `mimeType` under [Default Applications].
    void SetDefault(const std::string& mimeType, const std::string& desktopId);
    // The first desktop id listed for `mimeType` there; empty when none is.
    std::string Default(const std::string& mimeType) const;
    // Removes the line "mimeType=desktopId" there; false when there was none.
    bool RemoveDefault(const std::string& mimeType, const std::string& desktopId);

    std::string Text() const;

private:
    // The lines of [Default Applications] with the key `mimeType`, in order.
    std::vector<size_t> DefaultLines(const std::string& mimeType) const;
    void EraseLine(size_t index);

    std::vector<std::string> lines_;
};

}  // namespace platform::detail
