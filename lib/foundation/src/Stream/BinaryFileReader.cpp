/*
 * Reads a file synchronously through positioned reads, keeping its own offset in position_ and the
 * last result in state_. The name is resolved against the launcher directory first. Read splits
 * each request into pieces of at most kPieceSize and fails on any error or early end of file.
 */
#include "foundation/Stream/BinaryFileReader.h"

#include <algorithm>

#include "foundation/Stream/FilePath.h"

namespace Mirev::Stream::Win32 {

BinaryFileReader::BinaryFileReader(const std::string& fileName)
    : fileName_(ResolveFileName(fileName)),
      file_(platform::File::Open(fileName_, platform::File::Mode::ReadExisting))
{
    if (!file_.IsOpen())
        state_ = kStreamFailed;
}

int BinaryFileReader::Read(void* destination, uint64_t length)
{
    if (!file_.IsOpen())
        return state_ = kStreamFailed;
    auto* out = static_cast<unsigned char*>(destination);
    uint64_t done = 0;
    while (done < length) {
        const uint64_t piece = std::min(length - done, kPieceSize);
        const int64_t n = file_.ReadAt(out + done, piece, position_);
        // A zero count means end of file. The whole request must be filled, so reading past a
        // file's end fails.
        if (n <= 0)
            return state_ = kStreamFailed;
        position_ += static_cast<uint64_t>(n);
        done += static_cast<uint64_t>(n);
    }
    return state_ = kStreamDone;
}

int BinaryFileReader::Poll()
{
    // Pieces complete inside Read, so there is never one left pending.
    return state_;
}

int BinaryFileReader::ReadAll(void* destination, uint64_t length)
{
    int result = Read(destination, length);
    while (result == kStreamPending)
        result = Poll();
    return result;
}

int BinaryFileReader::ReadAt(void* destination, uint64_t length, uint64_t position)
{
    // Moves the shared offset, so later Read calls continue from where this one ends.
    position_ = position;
    return ReadAll(destination, length);
}

uint64_t BinaryFileReader::GetSize() const
{
    return file_.IsOpen() ? file_.Size().value_or(0) : 0;
}

}  // namespace Mirev::Stream::Win32
