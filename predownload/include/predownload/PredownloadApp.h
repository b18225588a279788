#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/TextTable.h"
#include "platform/InstanceLock.h"

// The pre-download program's start-up: one copy at a time, the edition's
// texts, the command line, then the window until the run ends.
class PredownloadApp {
public:
    static constexpr const char* kLockName = "zarnpredownload";

    // `programFolder` ends with the separator.
    explicit PredownloadApp(std::string programFolder);

    // Returns the program's exit code. Qt starts only when the window opens,
    // so a second copy or a short command line ends without any window.
    int InitInstance(int& argc, char** argv, const std::vector<std::string>& arguments);

private:
    // Closing from the title bar: the lock goes, the process ends with 0.
    [[noreturn]] void EndAtOnce();

    const std::string programFolder_;
    std::unique_ptr<platform::InstanceLock> lock_;
};
