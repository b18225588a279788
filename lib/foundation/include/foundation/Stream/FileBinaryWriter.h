#pragma once

#include <cstdint>
#include <string>

#include "foundation/SmartPointer/SharedObject.h"
#include "foundation/Stream/StreamResult.h"

namespace Mirev::Stream {

// A file writer with a name. Every operation returns a StreamResult. One
// thread at a time.
class FileBinaryWriter : public SmartPointer::SharedObject {
public:
    explicit FileBinaryWriter(std::string name) : name_(std::move(name)) {}

    // Starts writing `length` bytes after what was written before.
    virtual int Write(const void* source, uint64_t length) = 0;
    // Writes `length` bytes and waits for them.
    virtual int WriteAll(const void* source, uint64_t length) = 0;
    // The state of the write in progress, without waiting.
    virtual int Poll() = 0;

    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

}  // namespace Mirev::Stream
