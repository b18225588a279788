#pragma once

#include <string>

#include "foundation/SmartPointer/SharedObject.h"
#include "foundation/Stream/FileBinaryWriter.h"
#include "foundation/Stream/BinaryFileWriter.h"

namespace Mirev::Stream::Win32 {

// Replaces a file safely: the content goes to target + "#", is flushed, and
// only then renamed over the target in one step. Any failure leaves the old
// target untouched and removes the temporary file.
class SafeSaveWriter : public FileBinaryWriter {
public:
    explicit SafeSaveWriter(const std::string& targetPath);

    int Write(const void* source, uint64_t length) override { return WriteAll(source, length); }
    // Writes everything and commits it; kStreamDone once the target is replaced.
    int WriteAll(const void* source, uint64_t length) override;
    int Poll() override { return Status(); }

    // kStreamFailed when there is no temporary file to write to.
    int Status() const;
    bool IsOpen() const;

    const std::string& TargetPath() const { return Name(); }
    std::string TemporaryPath() const { return Name() + "#"; }

private:
    int Abandon();

    SmartPointer::SharedPtr<BinaryFileWriter> inner_;
};

}  // namespace Mirev::Stream::Win32
