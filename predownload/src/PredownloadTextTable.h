#pragma once

#include <string_view>

// resources/strings/zarnpredownload_ja.txt as it was at build time.
std::string_view PredownloadTextTable();
