#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// A named block of memory shared by this user's processes; the first opener
// creates it zero-filled. Other users cannot open it.
class SharedMemory {
public:
    // Nothing when the block cannot be created or opened (LastError() tells why).
    static std::unique_ptr<SharedMemory> Open(const std::string& name, size_t size);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    void* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    SharedMemory(void* data, size_t size) : data_(data), size_(size) {}

    void* data_;
    size_t size_;
};

}  // namespace platform
