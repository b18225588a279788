#pragma once

#include <cstdint>

#include "foundation/SmartPointer/SharedObject.h"
#include "foundation/Stream/StreamResult.h"

namespace Mirev::Stream {

// A file reader. Every operation returns a StreamResult. One thread at a time.
class FileBinaryReader : public SmartPointer::SharedObject {
public:
    // Starts reading `length` bytes at the current position.
    virtual int Read(void* destination, uint64_t length) = 0;
    // Reads `length` bytes at the current position and waits for them.
    virtual int ReadAll(void* destination, uint64_t length) = 0;
    // Reads `length` bytes at `position` and waits for them.
    virtual int ReadAt(void* destination, uint64_t length, uint64_t position) = 0;
    // The state of the read in progress, without waiting.
    virtual int Poll() = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual uint64_t GetSize() const { return 0; }
};

}  // namespace Mirev::Stream
