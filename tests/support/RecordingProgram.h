#pragma once

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/Eventually.h"

namespace testsupport {

// A stand-in program: a shell script that records the folder it runs in, the
// path it was started as and its arguments, one per line, into `output`
// (a path without single quotes). The record is moved into place whole, so
// once it exists it is complete.
inline void WriteRecordingProgram(const std::string& path, const std::string& output)
{
    std::ofstream(path) << "#!/bin/sh\n{ pwd; printf '%s\\n' \"$0\" \"$@\"; } > '" << output << ".part' && mv '"
                        << output << ".part' '" << output << "'\n";
    ::chmod(path.c_str(), 0755);
}

// The same, recording beside itself in `path` + ".record".
inline void WriteRecordingProgram(const std::string& path)
{
    WriteRecordingProgram(path, path + ".record");
}

struct Recording {
    std::string directory;
    std::string program;
    std::vector<std::string> arguments;
};

// Waits for the record of a program started in the background; nothing when
// it never came.
inline std::optional<Recording> AwaitRecording(const std::string& output)
{
    if (!Eventually([&] { return std::ifstream(output).good(); }))
        return std::nullopt;
    std::ifstream in(output);
    Recording recording;
    std::getline(in, recording.directory);
    std::getline(in, recording.program);
    for (std::string line; std::getline(in, line);)
        recording.arguments.push_back(line);
    return recording;
}

}  // namespace testsupport
