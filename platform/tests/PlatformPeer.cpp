// A second process for the platform tests: it uses the shared memory and the
// registry the way another of our programs would, from outside the test.
//   platform_peer shared-memory NAME SIZE
//       prints the text at the start of the block, then writes "from the
//       peer" in its middle
//   platform_peer registry-write KEY PREFIX COUNT
//       writes the strings PREFIX0 .. PREFIX<COUNT-1>, each named after itself
//   platform_peer registry-read KEY NAME
//       prints the string value
//   platform_peer take-lock NAME COUNT
//       takes and releases the instance lock COUNT times, as programs that
//       start one after another would, and prints "refused N"
//   platform_peer hold-lock NAME
//       takes the instance lock, prints "held" or "refused", and keeps it
//       until killed

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>

#include "platform/InstanceLock.h"
#include "platform/Registry.h"
#include "platform/SharedMemory.h"

namespace {

int SharedMemory(const std::string& name, size_t size)
{
    const auto memory = platform::SharedMemory::Open(name, size);
    if (!memory)
        return 1;
    char* data = static_cast<char*>(memory->Data());
    std::cout << std::string(data, ::strnlen(data, memory->Size()));
    const std::string reply = "from the peer";
    std::memcpy(data + memory->Size() / 2, reply.c_str(), reply.size() + 1);
    return 0;
}

int RegistryWrite(const std::string& key, const std::string& prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        if (!platform::registry::WriteString(key, name, name))
            return 1;
    }
    return 0;
}

int RegistryRead(const std::string& key, const std::string& name)
{
    const auto value = platform::registry::ReadString(key, name);
    if (!value)
        return 1;
    std::cout << *value;
    return 0;
}

int TakeLock(const std::string& name, int count)
{
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        const platform::InstanceLock lock(name);
        if (!lock.Owned())
            ++refused;
    }
    std::cout << "refused " << refused << "\n";
    return 0;
}

int HoldLock(const std::string& name)
{
    const platform::InstanceLock lock(name);
    std::cout << (lock.Owned() ? "held" : "refused") << std::endl;
    if (!lock.Owned())
        return 1;
    for (;;)
        ::pause();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "shared-memory" && argc == 4)
        return SharedMemory(argv[2], std::stoul(argv[3]));
    if (command == "registry-write" && argc == 5)
        return RegistryWrite(argv[2], argv[3], std::stoi(argv[4]));
    if (command == "registry-read" && argc == 4)
        return RegistryRead(argv[2], argv[3]);
    if (command == "hold-lock" && argc == 3)
        return HoldLock(argv[2]);
    if (command == "take-lock" && argc == 4)
        return TakeLock(argv[2], std::stoi(argv[3]));
    std::cerr << "usage: platform_peer shared-memory NAME SIZE | registry-write KEY PREFIX COUNT | "
                 "registry-read KEY NAME | take-lock NAME COUNT | hold-lock NAME\n";
    return 2;
}
