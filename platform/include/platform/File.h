#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/NativeHandle.h"

namespace platform {

namespace detail {
struct FileHandleAccess;
}

// An open file read and written at explicit offsets. There is no shared file
// pointer, so one handle may serve several threads at different positions.
// Failures return false, -1 or nothing and set LastError().
class File {
public:
    enum class Mode {
        ReadExisting,     // existing file, read only
        CreateTruncate,   // created anew (or emptied), write only
        ReadWriteCreate,  // read and write, created when missing, never emptied
    };

    File() = default;
    static File Open(const std::string& path, Mode mode);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool IsOpen() const;

    // Reads up to `length` bytes at `offset`; fewer only at the end of the file.
    // Returns the bytes read, or -1.
    int64_t ReadAt(void* destination, uint64_t length, uint64_t offset) const;

    // Writes all `length` bytes at `offset`.
    bool WriteAt(const void* source, uint64_t length, uint64_t offset) const;

    std::optional<uint64_t> Size() const;
    bool Resize(uint64_t size) const;

    // Pushes written data to the storage device.
    bool Flush() const;

    void Close();

private:
    // Lets the confined-path code hand out the handles it opened.
    friend struct detail::FileHandleAccess;
    explicit File(NativeHandle handle) : handle_(handle) {}
    NativeHandle handle_ = kNoNativeHandle;
};

}  // namespace platform
