#pragma once

#include <string>

namespace Vorn {

// Puts a verified download under its installed name. Its data reaches the
// disk before the rename, so that after a power cut the name holds the old
// file or the whole new one, never one of the right size full of zeros that
// the quick check would trust. Names are relative to `root` and resolved
// beneath it without following links. Thread-safe.
class FileInstaller {
public:
    virtual ~FileInstaller() = default;

    // False with platform::LastError() set when either step fails; `to` is
    // then unchanged.
    bool Install(const std::string& root, const std::string& from, const std::string& to);

protected:
    virtual bool Flush(const std::string& root, const std::string& name);
    virtual bool Rename(const std::string& root, const std::string& from, const std::string& to);
};

}  // namespace Vorn
