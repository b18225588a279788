// Stands in for the cloud client "zarncloud.exe" in tests. It records its
// process id and its arguments, one a line, in the file named as it was
// started + ".record"; then, once the file named as it was started + ".go"
// exists (the test's say when its window is up), it holds the lock
// "ZOZEZUZA" like the client and waits to be ended (a minute at most, should
// a test forget it).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/InstanceLock.h"

int main(int argc, char** argv)
{
    const std::string record = std::string(argv[0]) + ".record";
    {
        std::ofstream out(record + ".part");
        out << ::getpid() << '\n';
        for (int i = 1; i < argc; ++i)
            out << argv[i] << '\n';
    }
    // Whole or not at all: the test reads it as soon as it exists.
    std::filesystem::rename(record + ".part", record);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!std::filesystem::exists(std::string(argv[0]) + ".go")) {
        if (std::chrono::steady_clock::now() > deadline)
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    platform::InstanceLock lock("ZOZEZUZA");
    if (!lock.Owned()) {
        std::fputs("zarncloud.exe is already running\n", stderr);
        return 1;
    }
    std::this_thread::sleep_for(deadline - std::chrono::steady_clock::now());
    return 0;
}
