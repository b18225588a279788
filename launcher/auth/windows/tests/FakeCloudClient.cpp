// Stands in for the cloud client "zarncloud.exe" in tests. Like the client it
// holds the lock "ZOZEZUZA" while it runs; it records its process id and its
// arguments, one a line, in the file named as it was started + ".record",
// and then waits to be ended (a minute at most, should a test forget it).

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
    platform::InstanceLock lock("ZOZEZUZA");
    if (!lock.Owned()) {
        std::fputs("zarncloud.exe is already running\n", stderr);
        return 1;
    }
    const std::string record = std::string(argv[0]) + ".record";
    {
        std::ofstream out(record + ".part");
        out << ::getpid() << '\n';
        for (int i = 1; i < argc; ++i)
            out << argv[i] << '\n';
    }
    // Whole or not at all: the test reads it as soon as it exists.
    std::filesystem::rename(record + ".part", record);
    std::this_thread::sleep_for(std::chrono::minutes(1));
    return 0;
}
