#pragma once

#include <string>

// Writes `content` to `path`, creating its folders; throws std::runtime_error
// naming the path when that fails.
void WriteDemoFile(const std::string& path, const std::string& content);
