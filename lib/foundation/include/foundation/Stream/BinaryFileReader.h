#pragma once

#include <string>

#include "foundation/Stream/FileBinaryReader.h"
#include "platform/File.h"

namespace Mirev::Stream::Win32 {

// Reads an existing file in pieces of at most 32 MiB at explicit positions.
// When the file cannot be opened every operation fails. A read that would run
// past the end of the file fails; reading nothing always succeeds.
class BinaryFileReader : public FileBinaryReader {
public:
    static constexpr uint64_t kPieceSize = 0x2000000;

    explicit BinaryFileReader(const std::string& fileName);

    int Read(void* destination, uint64_t length) override;
    int ReadAll(void* destination, uint64_t length) override;
    int ReadAt(void* destination, uint64_t length, uint64_t position) override;
    int Poll() override;
    uint64_t GetPosition() const override { return position_; }
    uint64_t GetSize() const override;

    bool IsOpen() const { return file_.IsOpen(); }
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    platform::File file_;
    uint64_t position_ = 0;
    int state_ = kStreamDone;
};

}  // namespace Mirev::Stream::Win32
