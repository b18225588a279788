/*
 * Writes one demo file, creating its folders first.
 */
#include "WriteDemoFile.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

void WriteDemoFile(const std::string& path, const std::string& content)
{
    std::error_code error;
    // Errors from creating folders are not thrown here. A missing folder shows up as the write
    // failure checked below, and a bare file name has an empty parent.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    file.close();
    // The file is closed first, so a failure while flushing the data is also caught by this check.
    if (!file)
        throw std::runtime_error("cannot write " + path);
}
