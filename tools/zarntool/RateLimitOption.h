#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarntool {

// "BYTES[K|M]" as bytes per second (K and M in units of 1024 and 1024²,
// as curl reads them); nothing for anything else, 0 included.
std::optional<uint64_t> ParseRate(const std::string& text);

// Takes every "--limit-rate VALUE" out of `arguments`; `rate` gets the last
// one. False, with the reason on stderr, when a value is missing or not a
// rate.
bool TakeRateLimit(const char* command, std::vector<std::string>& arguments, std::optional<uint64_t>& rate);

// Sets `rate` as the receive limit of the whole process. This starts the
// transport's thread, so it comes after the interrupts are watched (see
// ProgressLoop), or that thread takes Ctrl-C and the process dies.
void ApplyRateLimit(const std::optional<uint64_t>& rate);

}  // namespace zarntool
