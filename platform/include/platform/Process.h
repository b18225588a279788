#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Starts `program` with `arguments` (each one reaches the program as one
// argument, unchanged) and returns without waiting: the caller neither waits
// for the program nor ends it, and it keeps running when the caller exits.
// A program name without a separator is looked up in PATH. The program reads
// nothing from the caller's input and inherits no open files but its output
// and error streams. `workingDirectory` empty keeps the caller's. On failure
// returns false, sets LastError() and, when given, `*errorCode` to the system
// error code (e.g. no such file).
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments, int* errorCode = nullptr);
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingDirectory, int* errorCode = nullptr);

// StartProgram with a Windows-style parameter string, split into arguments
// with SplitWindowsCommandLine.
bool StartProgramWithParameters(const std::string& program, const std::string& parameters,
                                 const std::string& workingDirectory, int* errorCode = nullptr);

// A whole Windows-style command line: its first argument names the program.
// A name without a separator is the file of that name in `programDirectory`
// only, never one in the current directory or in PATH, where anyone may have
// put a file of that name; missing there, the start fails (no such file).
bool StartCommandLine(const std::string& commandLine, const std::string& programDirectory,
                      const std::string& workingDirectory, int* errorCode = nullptr);

// Starts `program` and waits for it to end; `*exitCode` gets its exit code
// (128 + signal when a signal ended it). False when it could not start.
bool RunProgramAndWait(const std::string& program, const std::vector<std::string>& arguments, int* exitCode = nullptr);

// Runs `program` for what it prints (output and error streams together, at
// most `limit` bytes of it) and waits at most `timeoutMs` for it to end; a
// program still running then is killed with everything it started. Nothing
// when it could not start or did not end in time. Blocks the calling thread.
std::optional<std::string> ProgramOutput(const std::string& program, const std::vector<std::string>& arguments,
                                         int timeoutMs, size_t limit = 64 * 1024, int* exitCode = nullptr);

}  // namespace platform
