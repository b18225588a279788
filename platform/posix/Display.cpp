#include "platform/Display.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr const char* kDrmClassDirectory = "/sys/class/drm";

std::string FirstLine(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The width of a mode line such as "1920x1080" (interlaced modes end in
// "i"); 0 when the line is not a mode.
int ModeWidth(const std::string& mode)
{
    int width = 0;
    size_t i = 0;
    for (; i < mode.size() && mode[i] >= '0' && mode[i] <= '9'; ++i) {
        width = width * 10 + (mode[i] - '0');
        if (width > 100000)
            return 0;
    }
    return i > 0 && i < mode.size() && mode[i] == 'x' ? width : 0;
}

// Connectors are named "card<N>-<type>-<index>"; "card<N>" alone is the device.
bool IsConnector(const std::string& name)
{
    return name.rfind("card", 0) == 0 && name.find('-') != std::string::npos;
}

}  // namespace

int PrimaryScreenWidth()
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> connectors;
    for (fs::directory_iterator it(kDrmClassDirectory, error), end; !error && it != end; it.increment(error)) {
        if (IsConnector(it->path().filename().string()))
            connectors.push_back(it->path());
    }
    // The kernel names no primary screen; sorting makes the choice the same on
    // every call.
    std::sort(connectors.begin(), connectors.end());
    for (const fs::path& connector : connectors) {
        if (FirstLine(connector / "status") != "connected")
            continue;
        // The first mode listed is the one the screen prefers, which is what a
        // desktop runs it at; the mode in use is not published here.
        if (const int width = ModeWidth(FirstLine(connector / "modes")); width > 0)
            return width;
    }
    return 0;
}

}  // namespace platform
