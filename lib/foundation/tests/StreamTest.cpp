/*
 * Tests the file streams against a temporary directory. BinaryFileReader is checked on missing,
 * empty and multi-piece files, and BinaryFileWriter on truncating writes and paths it cannot open.
 * Relative names are checked to resolve below the launcher directory set in StartUpInformation.
 * SafeSaveWriter writes a temporary file named after the target with "#" appended, then replaces
 * the target. The save tests check that a commit leaves no temporary file and gives mode 0600
 * whatever the umask. They also check that a failure at the write, creation or rename step leaves
 * the old target unchanged, running the cases that need resource limits in a forked child.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Directories/StartUpInformation.h"
#include "foundation/Stream/BinaryFileReader.h"
#include "foundation/Stream/BinaryFileWriter.h"
#include "foundation/Stream/SafeSaveWriter.h"
#include "support/TemporaryDirectory.h"

using namespace Mirev::Stream;
using Mirev::Stream::Win32::BinaryFileReader;
using Mirev::Stream::Win32::BinaryFileWriter;
using Mirev::Stream::Win32::SafeSaveWriter;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

TEST(StreamReader, MissingFileFailsEveryOperation)
{
    TemporaryDirectory dir;
    BinaryFileReader reader(dir / "missing.bin");
    char buffer[8];
    EXPECT_FALSE(reader.IsOpen());
    // With no file, every operation reports kStreamFailed and the size is 0.
    EXPECT_EQ(reader.Read(buffer, 8), kStreamFailed);
    EXPECT_EQ(reader.Poll(), kStreamFailed);
    EXPECT_EQ(reader.ReadAll(buffer, 8), kStreamFailed);
    EXPECT_EQ(reader.ReadAt(buffer, 0, 0), kStreamFailed);
    EXPECT_EQ(reader.GetSize(), 0u);
}

TEST(StreamReader, ZeroLengthFileReadsNothingAndSucceeds)
{
    TemporaryDirectory dir;
    BinaryFileReader reader(dir.WriteFile("empty", ""));
    char buffer[1];
    EXPECT_EQ(reader.GetSize(), 0u);
    // Reading zero bytes from an empty file counts as done.
    EXPECT_EQ(reader.ReadAll(buffer, 0), kStreamDone);
    EXPECT_EQ(reader.Poll(), kStreamDone);
    EXPECT_EQ(reader.ReadAll(buffer, 1), kStreamFailed) << "nothing to read past the end";
}

TEST(StreamReader, ReadsInPiecesAtPositions)
{
    TemporaryDirectory dir;
    // Larger than one 32 MiB piece, so a single read crosses a piece boundary.
    const std::string content = testsupport::RandomBytes(BinaryFileReader::kPieceSize + 4099, 3);
    BinaryFileReader reader(dir.WriteFile("big", content));
    ASSERT_EQ(reader.GetSize(), content.size());

    std::string head(10, '\0');
    // A plain Read advances the position by the bytes read.
    ASSERT_EQ(reader.Read(head.data(), head.size()), kStreamDone);
    EXPECT_EQ(head, content.substr(0, 10));
    EXPECT_EQ(reader.GetPosition(), 10u);

    std::string rest(content.size() - 10, '\0');
    // ReadAll continues from position 10 to the end, crossing the kPieceSize boundary in one call.
    ASSERT_EQ(reader.ReadAll(rest.data(), rest.size()), kStreamDone);
    EXPECT_TRUE(rest == content.substr(10));
    EXPECT_EQ(reader.GetPosition(), content.size());

    std::string middle(100, '\0');
    // ReadAt takes an absolute offset, so it works even though the position is already at the end.
    ASSERT_EQ(reader.ReadAt(middle.data(), middle.size(), 1000), kStreamDone);
    EXPECT_EQ(middle, content.substr(1000, 100));
    // A range starting 50 bytes before the end and 100 bytes long runs 50 bytes past it, and fails
    // as a whole.
    EXPECT_EQ(reader.ReadAt(middle.data(), middle.size(), content.size() - 50), kStreamFailed);
}

TEST(Streams, RelativeNamesLiveBelowTheLauncherDirectory)
{
    TemporaryDirectory dir;
    Mirev::Directories::StartUpInformation information;
    information.SetDirectory(Mirev::Directories::StartUpInformation::kLauncherDirectory, dir.Path() + "/");

    // The writer does not create missing directories, as the nowhere writer below shows, so the
    // test creates data itself.
    std::filesystem::create_directory(dir / "data");
    BinaryFileWriter writer("data/file.txt");
    ASSERT_EQ(writer.WriteAll("hello", 5), kStreamDone);
    writer.Close();
    EXPECT_EQ(ReadWholeFile(dir / "data/file.txt"), "hello");

    BinaryFileReader reader("data/file.txt");
    EXPECT_EQ(reader.GetSize(), 5u);
}

TEST(StreamWriter, AppendsWritesAndCountsThem)
{
    TemporaryDirectory dir;
    const std::string path = dir.WriteFile("out", "old content that is longer");
    BinaryFileWriter writer(path);  // always created anew
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_EQ(writer.Write("abc", 3), kStreamDone);
    EXPECT_EQ(writer.Poll(), kStreamDone);
    EXPECT_EQ(writer.WriteAll("defg", 4), kStreamDone);
    EXPECT_EQ(writer.TotalWritten(), 7u);
    // The older, longer content is gone: the file holds only the seven bytes written.
    EXPECT_EQ(ReadWholeFile(path), "abcdefg");

    // A path through directories that do not exist never opens.
    BinaryFileWriter nowhere(dir / "no/such/dir/file");
    EXPECT_FALSE(nowhere.IsOpen());
    EXPECT_EQ(nowhere.Write("x", 1), kStreamFailed);
    EXPECT_EQ(nowhere.WriteAll("x", 1), kStreamFailed);
}

TEST(SaveDataWriter, ReplacesTheTargetAndLeavesNoTemporaryFile)
{
    TemporaryDirectory dir;
    const std::string target = dir.WriteFile("user.zarn", "old");
    SafeSaveWriter writer(target);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_EQ(writer.Status(), kStreamDone);
    EXPECT_EQ(writer.WriteAll("new content", 11), kStreamDone);
    EXPECT_EQ(ReadWholeFile(target), "new content");
    // The temporary file named target plus "#" is gone after the commit.
    EXPECT_FALSE(std::filesystem::exists(target + "#"));

    // After its single commit the writer refuses further writes, its status turns failed, and the
    // target keeps the first content.
    EXPECT_EQ(writer.WriteAll("again", 5), kStreamFailed) << "one writer commits once";
    EXPECT_EQ(writer.Status(), kStreamFailed);
    EXPECT_EQ(ReadWholeFile(target), "new content");
}

// Saved files hold the player's settings: other users may not read them,
// whatever the umask, also when the file being replaced was open to them.
TEST(SaveDataWriter, SavedFileIsTheOwnersAlone)
{
    TemporaryDirectory dir;
    // A zero umask means the file's mode comes from the writer alone; the old mask is restored
    // after the loop.
    const mode_t umask = ::umask(0);
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "replacing a 0644 file" : "new file");
        const std::string target = dir / "user.zarn";
        std::filesystem::remove(target);
        if (existed) {
            dir.WriteFile("user.zarn", "Ini = { Account = \"player\" }");
            std::filesystem::permissions(target, std::filesystem::perms(0644));
        }
        SafeSaveWriter writer(target);
        ASSERT_EQ(writer.WriteAll("new", 3), kStreamDone);
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        // Only the owner's read and write bits are set, both for a new file and for one that
        // replaced a 0644 file.
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
    ::umask(umask);
}

namespace {

// Runs a save in a child process so that resource limits stay there; returns
// the writer's result.
int SaveInChild(const std::string& target, const std::string& content, const std::function<void()>& prepare)
{
    // Forking keeps the setrlimit and signal changes in the child, so the test process itself is
    // unaffected.
    const pid_t child = ::fork();
    if (child == 0) {
        // The child applies its limits, saves, and passes the writer's result out as its exit
        // status.
        prepare();
        SafeSaveWriter writer(target);
        ::_exit(writer.WriteAll(content.data(), content.size()));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that did not exit normally gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SaveDataWriter, FailureAtAnyStepKeepsTheOldTarget)
{
    const std::string oldContent = "settings that must survive";
    // The 256 KiB of new content lies well above the 4096-byte limit of the first case.
    const std::string newContent = testsupport::RandomBytes(256 * 1024, 5);

    struct Case {
        const char* name;
        // prepare runs in the parent before forking; inChild runs only in the child.
        std::function<void(const std::string& target)> prepare;  // in the parent
        std::function<void()> inChild;
    };
    // The three cases are as follows. A 4096-byte file size limit makes the write fail, with
    // SIGXFSZ ignored so the write returns an error instead of ending the child. The temporary
    // name is a symlink to /dev/full, so writing to it fails for lack of space. The temporary name
    // is taken by a directory, so the file cannot be created.
    const Case cases[] = {
        {"file-size limit",
         [](const std::string&) {},
         [] {
             ::signal(SIGXFSZ, SIG_IGN);
             rlimit limit{4096, 4096};
             ::setrlimit(RLIMIT_FSIZE, &limit);
         }},
        {"full file system",
         [](const std::string& target) { ::symlink("/dev/full", (target + "#").c_str()); },
         [] {}},
        {"temporary file cannot be created",
         [](const std::string& target) { std::filesystem::create_directory(target + "#"); },
         [] {}},
    };
    for (const Case& c : cases) {
        TemporaryDirectory dir;
        const std::string target = dir.WriteFile("user.zarn", oldContent);
        c.prepare(target);
        EXPECT_EQ(SaveInChild(target, newContent, c.inChild), kStreamFailed) << c.name;
        // In every case the target still holds the old text.
        EXPECT_EQ(ReadWholeFile(target), oldContent) << c.name;
    }
}

TEST(SaveDataWriter, FailedRenameKeepsTheOldTarget)
{
    TemporaryDirectory dir;
    const std::string target = dir / "occupied";
    // The target is a non-empty directory, so the final rename onto it fails.
    std::filesystem::create_directories(target + "/inside");
    SafeSaveWriter writer(target);
    EXPECT_EQ(writer.WriteAll("data", 4), kStreamFailed);
    EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
    // Even after a failed rename, no temporary file is left behind.
    EXPECT_FALSE(std::filesystem::exists(target + "#"));
}
