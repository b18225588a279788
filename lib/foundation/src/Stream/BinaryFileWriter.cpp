/*
 * Writes a file synchronously after creating or truncating it, appending each Write at the running
 * total_. A failed write trims the file back to total_, so the file holds only whole successful
 * writes.
 */
#include "foundation/Stream/BinaryFileWriter.h"

#include "foundation/Stream/FilePath.h"

namespace Mirev::Stream::Win32 {

BinaryFileWriter::BinaryFileWriter(const std::string& fileName)
    : FileBinaryWriter(ResolveFileName(fileName)),
      file_(platform::File::Open(Name(), platform::File::Mode::CreateTruncate))
{
    if (!file_.IsOpen())
        state_ = kStreamFailed;
}

int BinaryFileWriter::Write(const void* source, uint64_t length)
{
    if (!file_.IsOpen())
        return state_ = kStreamFailed;
    const uint64_t end = total_ + length;
    // Extending first reserves the space before the data arrives.
    if (!file_.Resize(end) || !file_.WriteAt(source, length, total_)) {
        // Drops the space reserved for the failed write; total_ keeps its old value.
        file_.Resize(total_);
        return state_ = kStreamFailed;
    }
    total_ = end;
    return state_ = kStreamDone;
}

bool BinaryFileWriter::Flush()
{
    // A closed file reports failure instead of a successful flush.
    return file_.IsOpen() && file_.Flush();
}

int BinaryFileWriter::Poll()
{
    // Writes complete inside Write, so there is never one left pending.
    return state_;
}

int BinaryFileWriter::WriteAll(const void* source, uint64_t length)
{
    int result = Write(source, length);
    while (result == kStreamPending)
        result = Poll();
    return result;
}

}  // namespace Mirev::Stream::Win32
