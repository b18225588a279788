#pragma once

#include <string>

#include "foundation/Stream/FileBinaryWriter.h"
#include "platform/File.h"

namespace Mirev::Stream::Win32 {

// Writes a file that is always created anew. Each write first extends the
// file to its new end, then writes the data. Flushing is left to Flush: a
// download need not wait for the disk after every block, a commit does.
class BinaryFileWriter : public FileBinaryWriter {
public:
    explicit BinaryFileWriter(const std::string& fileName);

    int Write(const void* source, uint64_t length) override;
    int WriteAll(const void* source, uint64_t length) override;
    int Poll() override;

    bool IsOpen() const { return file_.IsOpen(); }
    // Pushes what was written to the storage device.
    bool Flush();
    uint64_t TotalWritten() const { return total_; }
    void Close() { file_.Close(); }

private:
    platform::File file_;
    uint64_t total_ = 0;
    int state_ = kStreamDone;
};

}  // namespace Mirev::Stream::Win32
