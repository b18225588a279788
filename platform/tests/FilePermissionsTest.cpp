/*
 * Tests that HasUsersEntry holds only when group and others may both read and run the file, 0555
 * being enough and 0711 not. RepairFilePermissions leaves such a mode as it is and otherwise adds
 * 0755: 0644 becomes 0755, 0775 and 04755 stay. A missing file fails both calls, with ENOENT from
 * LastError.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/Error.h"
#include "platform/FilePermissions.h"
#include "support/TemporaryDirectory.h"

TEST(FilePermissions, OnlyGroupAndOthersReadingAndRunningCountAndRepairGivesThem)
{
    const struct {
        mode_t mode;
        bool everyone;
        mode_t repaired;
    } cases[] = {
        {0700, false, 0755}, {0750, false, 0755}, {0705, false, 0755}, {0711, false, 0755},
        {0744, false, 0755}, {0644, false, 0755}, {0000, false, 0755}, {0755, true, 0755},
        {0775, true, 0775},  {0777, true, 0777},  {0555, true, 0555},  {04755, true, 04755},
    };
    testsupport::TemporaryDirectory dir;
    const std::string path = dir.WriteFile("zarn.exe", "#!/bin/sh\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(platform::HasUsersEntry(path), c.everyone);
        EXPECT_TRUE(platform::RepairFilePermissions(path));
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.repaired);
        // After repair the file always counts as usable by everyone.
        EXPECT_TRUE(platform::HasUsersEntry(path));
    }

    EXPECT_FALSE(platform::HasUsersEntry(dir / "missing"));
    EXPECT_FALSE(platform::RepairFilePermissions(dir / "missing"));
    EXPECT_EQ(platform::LastError(), ENOENT);
}
