#pragma once

// Tar archives written by the real tools, for the tests of what reads them
// (bundles). Needs CMAKE_COMMAND defined as the path of cmake.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/ChildProcess.h"
#include "support/TemporaryDirectory.h"

// How an archive is made: as the build makes the bundle, or by the system's
// tar, in the POSIX format or in GNU's own.
enum class TarTool { CMake, GnuTar, GnuTarGnuFormat };

// Writes `files` below a fresh folder in `directory`, archives the folder's
// contents (folders included) with `tool` and returns the archive's bytes.
inline std::string TarFile(const testsupport::TemporaryDirectory& directory,
                           const std::map<std::string, std::string>& files, TarTool tool = TarTool::CMake)
{
    const std::string folder = directory / "archived";
    for (const auto& [name, content] : files)
        directory.WriteFile("archived/" + name, content);
    const std::string archive = directory / "archive.tar";
    const std::string command = tool == TarTool::CMake ? std::string(CMAKE_COMMAND) + " -E tar cf '" + archive +
                                                             "' --format=paxr"
                                : std::string("tar --format=") + (tool == TarTool::GnuTar ? "ustar" : "gnu") +
                                      " -cf '" + archive + "'";
    const auto result = testsupport::ChildProcess::Run({"sh", "-c", "cd '" + folder + "' && " + command + " *"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return testsupport::ReadWholeFile(archive);
}
