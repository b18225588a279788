// Against real files in temporary folders.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "patchuilogic/ListFileInstaller.h"
#include "support/TemporaryDirectory.h"

using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;
namespace fs = std::filesystem;

namespace {

// Masks with 0777 so file-type, setuid, setgid and sticky bits drop out, and tests compare plain
// permission triples such as 0755.
mode_t Mode(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Each test gets its own temporary root. The launcher and downloads strings end in '/' so that
// plain concatenation such as launcher + "data/x" makes a path. Neither folder exists until Write
// or create_directories makes it.
class Installer : public ::testing::Test {
protected:
    TemporaryDirectory root;
    std::string launcher = root / "game/";
    std::string downloads = root / "documents/download/";

    // Builds a new installer on each call; overseas is false unless a test asks for the overseas
    // variant.
    ListFileInstaller Make(bool overseas = false) const { return ListFileInstaller(launcher, downloads, overseas); }

    // Creates the parent folders, writes the bytes in binary, then chmods to mode so the test sets
    // permissions regardless of umask. Returns the path so it can be passed straight to Install.
    std::string Write(const std::string& path, const std::string& content, mode_t mode = 0644) const
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        ::chmod(path.c_str(), mode);
        return path;
    }
};

}  // namespace

// Installing "x.pat" overwrites "x" with its bytes and removes the downloaded .pat.
TEST_F(Installer, ADownloadedFileReplacesItsNameWithoutPat)
{
    Write(launcher + "data/x", "old");
    const std::string downloaded = Write(launcher + "data/x.pat", "new");
    int error = -1;
    ASSERT_TRUE(Make().Install(downloaded, error));
    EXPECT_EQ(ReadWholeFile(launcher + "data/x"), "new");
    EXPECT_FALSE(fs::exists(downloaded));
}

// A 0600 "tool.exe.pat" installs as a 0755 "tool.exe", while a 0600 "readme.txt" keeps 0600.
TEST_F(Installer, AnInstalledProgramBecomesRunnableForEveryone)
{
    const struct {
        std::string name;
        mode_t mode;
    } cases[] = {
        {"tool.exe", 0755},
        {"readme.txt", 0600},  // only programs are repaired
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int error = 0;
        ASSERT_TRUE(Make().Install(Write(launcher + c.name + ".pat", "bytes", 0600), error));
        EXPECT_EQ(Mode(launcher + c.name), c.mode);
    }
}

// Without the .pat suffix Install still reports success but leaves the file as it was.
TEST_F(Installer, AFileWithoutPatStaysWhereItIs)
{
    const std::string downloaded = Write(launcher + "plain.dat", "bytes");
    int error = 0;
    EXPECT_TRUE(Make().Install(downloaded, error));
    EXPECT_EQ(ReadWholeFile(downloaded), "bytes");
}

// Each of these is refused with EINVAL: a file outside the launcher folder, a path that climbs out
// through "..", a path with a "./" segment even though it stays inside, the launcher folder
// itself, and a relative path. The last two checks show that nothing was installed.
TEST_F(Installer, PathsOutsideTheLauncherFolderAreRefused)
{
    Write(root / "outside.pat", "bytes");
    Write(launcher + "data/y.pat", "bytes");
    for (const std::string& path : {root / "outside.pat", launcher + "data/../../outside.pat", launcher + "./data/y.pat",
                                    launcher, std::string("relative/y.pat")}) {
        SCOPED_TRACE(path);
        int error = 0;
        EXPECT_FALSE(Make().Install(path, error));
        EXPECT_EQ(error, EINVAL);
    }
    EXPECT_FALSE(fs::exists(root / "outside"));
    EXPECT_FALSE(fs::exists(launcher + "data/y"));
}

// The move's own failure comes back in error: a missing source gives ENOENT.
TEST_F(Installer, AFailedMoveReportsTheSystemError)
{
    int error = 0;
    EXPECT_FALSE(Make().Install(launcher + "missing.pat", error));
    EXPECT_EQ(error, ENOENT);
}

// Only the four named .pat files in the downloads folder are deleted. The plain "zarnlauncher.exe"
// and the unrelated "other.pat" stay. directory_iterator has no set order, so the names are sorted
// before comparing.
TEST_F(Installer, LauncherLeftoversAreRemovedOthersStay)
{
    for (const char* name : {"zarnlauncher.exe.pat", "zarnupdater.exe.pat", "zarndownload.exe.pat",
                             "zarnlauncher_na.dll.pat"})
        Write(downloads + name, "old");
    Write(downloads + "zarnlauncher.exe", "kept");
    Write(downloads + "other.pat", "kept");
    Make().RemoveLauncherLeftovers();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(downloads))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"other.pat", "zarnlauncher.exe"}));
}

// Both cases run in the same folders one after the other, and each rewrites every file first.
// ReplaceUpdater copies the downloaded updater over the installed one, so the .pat stays. It keeps
// the old updater as ".bak" and sets the new one to 0755 from 0600. The "_na.dll" module is
// replaced only in the overseas case.
TEST_F(Installer, TheUpdaterIsReplacedAtOnceKeepingTheOldOne)
{
    const struct {
        bool overseas;
        bool moduleReplaced;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overseas ? "overseas" : "japanese");
        Write(launcher + "zarnupdater.exe", "old updater", 0700);
        Write(launcher + "zarnupdater_na.dll", "old module");
        Write(downloads + "zarnupdater.exe.pat", "new updater", 0600);
        Write(downloads + "zarnupdater_na.dll.pat", "new module");
        Make(c.overseas).ReplaceUpdater();
        EXPECT_EQ(ReadWholeFile(launcher + "zarnupdater.exe"), "new updater");
        EXPECT_EQ(ReadWholeFile(launcher + "zarnupdater.exe.bak"), "old updater");
        EXPECT_EQ(Mode(launcher + "zarnupdater.exe"), 0755u);
        EXPECT_EQ(ReadWholeFile(downloads + "zarnupdater.exe.pat"), "new updater") << "the download stays";
        EXPECT_EQ(ReadWholeFile(launcher + "zarnupdater_na.dll"), c.moduleReplaced ? "new module" : "old module");
    }
}

// With no downloaded updater, the installed one is untouched and no backup is made.
TEST_F(Installer, WithoutADownloadedUpdaterNothingChanges)
{
    Write(launcher + "zarnupdater.exe", "old updater");
    Make(true).ReplaceUpdater();
    EXPECT_EQ(ReadWholeFile(launcher + "zarnupdater.exe"), "old updater");
    EXPECT_FALSE(fs::exists(launcher + "zarnupdater.exe.bak"));
}

// Only the downloads folder is made by Write, so the launcher folder is created here. With no old
// updater there, the new one is installed and no ".bak" appears.
TEST_F(Installer, AFirstUpdaterIsInstalledWithoutABackup)
{
    fs::create_directories(launcher);
    Write(downloads + "zarnupdater.exe.pat", "new updater");
    Make().ReplaceUpdater();
    EXPECT_EQ(ReadWholeFile(launcher + "zarnupdater.exe"), "new updater");
    EXPECT_FALSE(fs::exists(launcher + "zarnupdater.exe.bak"));
}

// "data" links to a folder outside and "alias" links, by a relative target, to "real" inside. Both
// paths are refused with ELOOP, so any link along the way is refused, even one that stays inside.
// Neither file is moved, and the planted file keeps its bytes.
TEST_F(Installer, ALinkOnTheWayIsNeverFollowed)
{
    Write(root / "outside/x.pat", "planted");
    Write(launcher + "real/y.pat", "bytes");
    fs::create_symlink(root / "outside", launcher + "data");  // data -> a folder outside
    fs::create_symlink("real", launcher + "alias");            // alias -> a folder inside
    for (const std::string& path : {launcher + "data/x.pat", launcher + "alias/y.pat"}) {
        SCOPED_TRACE(path);
        int error = 0;
        EXPECT_FALSE(Make().Install(path, error));
        EXPECT_EQ(error, ELOOP);
    }
    EXPECT_FALSE(fs::exists(root / "outside/x"));
    EXPECT_EQ(ReadWholeFile(root / "outside/x.pat"), "planted");
    EXPECT_FALSE(fs::exists(launcher + "real/y"));
}
