/*
 * DocumentsDirectory takes XDG_DOCUMENTS_DIR from user-dirs.dirs in XDG_CONFIG_HOME, expands $HOME
 * and drops a trailing slash. It falls back to HOME/Documents when there is no such file or the
 * entry is relative. ExecutableDirectory and ExecutablePath name the running test program.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/UserPaths.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::ScopedEnvironment;

TEST(UserPaths, DocumentsComeFromUserDirsElseHome)
{
    testsupport::TemporaryDirectory home;
    ScopedEnvironment environment;
    environment.Set("HOME", home.Path());
    environment.Set("XDG_CONFIG_HOME", home / "config");
    // No user-dirs.dirs exists yet, so the HOME fallback is used.
    EXPECT_EQ(platform::DocumentsDirectory(), home / "Documents");

    home.WriteFile("config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                            "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                            "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(platform::DocumentsDirectory(), home / "Dokumente");

    home.WriteFile("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n");
    EXPECT_EQ(platform::DocumentsDirectory(), "/srv/docs");

    home.WriteFile("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"relative\"\n");
    EXPECT_EQ(platform::DocumentsDirectory(), home / "Documents") << "relative entries are ignored";
}

TEST(UserPaths, ExecutableDirectoryHoldsTheRunningProgram)
{
    const std::string directory = platform::ExecutableDirectory();
    EXPECT_TRUE(std::filesystem::exists(directory + "/platform_tests"));
    EXPECT_EQ(platform::ExecutablePath(), directory + "/platform_tests");
}
