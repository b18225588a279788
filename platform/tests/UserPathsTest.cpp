#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/UserPaths.h"
#include "support/TemporaryDirectory.h"

namespace {

// Sets environment variables for one test and restores them afterwards.
class ScopedEnvironment {
public:
    void Set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(UserPaths, DocumentsComeFromUserDirsElseHome)
{
    testsupport::TemporaryDirectory home;
    ScopedEnvironment environment;
    environment.Set("HOME", home.Path());
    environment.Set("XDG_CONFIG_HOME", home / "config");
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
}
