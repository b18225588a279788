#pragma once

#include <memory>
#include <string>

#include "platform/NativeHandle.h"

namespace platform {

// A named lock, private to the user, that marks a running program ("zarn",
// "zarnlauncher", "zarnpredownload", "ZOZEZUZA"). Only a live process holds
// one: the system drops it when the holder ends, however it ends.
class InstanceLock {
public:
    // Takes the lock `name` for this object's lifetime. AlreadyExisted() is
    // true when another holder had it; the object then holds nothing.
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool Owned() const;
    bool AlreadyExisted() const { return alreadyExisted_; }

    // Whether some holder (in any process, this one included) has `name`.
    // Only asks: a program taking the lock at the same moment never fails
    // because of it.
    static bool Exists(const std::string& name);
    // The file that stands for `name`. Holders lock the whole file with an
    // open-file-description write lock (F_OFD_SETLK); flock(1) does not count.
    static std::string PathFor(const std::string& name);
    // The folder the lock files live in, also when it cannot be used (made
    // by someone else, open to others, not a folder): for the message that
    // says so, since such a failure is not AlreadyExisted().
    static std::string Folder();

private:
    NativeHandle handle_ = kNoNativeHandle;
    bool alreadyExisted_ = false;
};

}  // namespace platform
