#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes away.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes `content` to `name` below the directory and returns the full path.
    std::string WriteFile(const std::string& name, const std::string& content) const;

private:
    std::string path_;
};

std::string ReadWholeFile(const std::string& path);

// `size` bytes from a fixed pseudo-random sequence chosen by `seed`.
std::string RandomBytes(std::size_t size, unsigned seed);

}  // namespace testsupport
