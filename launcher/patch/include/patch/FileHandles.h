#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ConfinedPath.h"
#include "platform/File.h"

namespace Vorn {

// A read handle owned by one verifier; closed when it goes. `name` is
// resolved beneath `root` without following links.
class Reader {
public:
    Reader(const std::string& root, const std::string& name)
        : file_(platform::OpenBeneath(root, name, platform::File::Mode::ReadExisting))
    {
    }
    bool IsOpen() const { return file_.IsOpen(); }
    const platform::File& File() const { return file_; }

private:
    platform::File file_;
};

// A write handle shared by the transfers that fill one file, each at its own
// positions; the file closes when the last holder lets go. Thread-safe.
class Writer {
public:
    // Creates (or empties) root/name and its missing folders, beneath the
    // root without following links; with `size` it is pre-sized so that
    // concurrent range writes never extend it. Nothing on failure, with
    // platform::LastError() set.
    static std::shared_ptr<Writer> Create(const std::string& root, const std::string& name, int64_t size = -1);
    // The same for a file whose bytes are kept (a download resumed): opened
    // without emptying it, then given `size`.
    static std::shared_ptr<Writer> Reopen(const std::string& root, const std::string& name, int64_t size);

    bool WriteAt(const void* data, uint64_t length, uint64_t position) const
    {
        return file_.WriteAt(data, length, position);
    }
    // Pushes what was written so far to the storage device.
    bool Sync() const { return file_.Flush(); }

private:
    explicit Writer(platform::File file) : file_(std::move(file)) {}
    platform::File file_;
};

}  // namespace Vorn
