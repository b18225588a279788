#include "foundation/Stream/SafeSaveWriter.h"

#include "foundation/Stream/FilePath.h"
#include "platform/FileSystem.h"
#include "platform/PrivateFiles.h"

namespace Mirev::Stream::Win32 {

SafeSaveWriter::SafeSaveWriter(const std::string& targetPath)
    : FileBinaryWriter(ResolveFileName(targetPath)),
      inner_(new BinaryFileWriter(TemporaryPath()))
{
    // Everything saved this way is the player's own (settings naming the
    // account, records, caches): closed to others before a byte is written,
    // and the rename carries the mode over an older, more open file. Where
    // the file system keeps no modes this does nothing, and the save goes on.
    if (IsOpen())
        platform::MakeFilePrivate(TemporaryPath());
}

bool SafeSaveWriter::IsOpen() const
{
    return inner_ && inner_->IsOpen();
}

int SafeSaveWriter::Status() const
{
    return inner_ ? kStreamDone : kStreamFailed;
}

int SafeSaveWriter::WriteAll(const void* source, uint64_t length)
{
    if (!IsOpen())
        return Abandon();
    // The new content must be on disk before it replaces the old.
    if (inner_->WriteAll(source, length) != kStreamDone || !inner_->Flush())
        return Abandon();
    inner_->Close();
    inner_.Reset();
    if (!platform::RenameReplace(TemporaryPath(), TargetPath())) {
        platform::RemoveFile(TemporaryPath());
        return kStreamFailed;
    }
    return kStreamDone;
}

int SafeSaveWriter::Abandon()
{
    if (inner_) {
        const bool created = inner_->IsOpen();
        inner_->Close();
        inner_.Reset();
        if (created)
            platform::RemoveFile(TemporaryPath());
    }
    return kStreamFailed;
}

}  // namespace Mirev::Stream::Win32
