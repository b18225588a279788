#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarntool {

// "BYTES[K|M]" as bytes per second (K and M in units of 1024 and 1024²,
// as curl reads them); nothing for anything else, 0 included.
std::optional<uint64_t> ParseRate(const std::string& text);

// Takes every "--limit-rate VALUE" out of `arguments` and sets the last one
// as the receive limit of the whole process. False, with the reason on
// stderr, when a value is missing or not a rate.
bool TakeRateLimit(const char* command, std::vector<std::string>& arguments);

}  // namespace zarntool
