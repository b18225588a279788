#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts `program` with `arguments` (each one reaches the program as one
// argument, unchanged) and returns without waiting: the caller neither waits
// for the program nor ends it, and it keeps running when the caller exits.
// A program name without a separator is looked up in PATH. The program reads
// nothing from the caller's input and inherits no open files but its output
// and error streams. On failure returns false, sets LastError() and, when
// given, `*errorCode` to the system error code (e.g. no such file).
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments, int* errorCode = nullptr);

}  // namespace platform
