/*
 * Moves downloaded files into the launcher folder and swaps in a new updater. Install takes one
 * downloaded path and refuses any path outside the launcher folder. It strips kPatSuffix by
 * renaming the file beneath that folder and repairs the permissions of .exe files; on failure it
 * returns false with an error number in systemError. ReplaceUpdater and RemoveLauncherLeftovers
 * work on the download folder instead.
 */
#include "patchuilogic/ListFileInstaller.h"

#include <cerrno>

#include "platform/ConfinedPath.h"
#include "platform/Error.h"
#include "platform/FilePermissions.h"
#include "platform/FileSystem.h"

namespace {

constexpr const char* kLauncherFiles[] = {"zarnlauncher.exe", "zarnupdater.exe", "zarndownload.exe",
                                          "zarnlauncher_na.dll"};

// A text shorter than the ending never matches, and the tail is compared in place without a
// substring.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

ListFileInstaller::ListFileInstaller(std::string launcherDirectory, std::string downloadDirectory, bool overseas)
    : launcherDirectory_(std::move(launcherDirectory)), downloadDirectory_(std::move(downloadDirectory)),
      overseas_(overseas)
{
}

void ListFileInstaller::RemoveLauncherLeftovers() const
{
    // Only the pending copies of the listed launcher files are deleted; any other file in the
    // download folder stays.
    for (const char* name : kLauncherFiles)
        platform::RemoveFile(downloadDirectory_ + name + kPatSuffix);
}

bool ListFileInstaller::Install(const std::string& downloadedPath, int& systemError) const
{
    // The downloader only writes below the launcher folder; a path that gets
    // out of it is refused here too rather than trusted.
    const bool inside = downloadedPath.size() > launcherDirectory_.size() &&
                        downloadedPath.compare(0, launcherDirectory_.size(), launcherDirectory_) == 0;
    // For example, folder /g/ and path /g/data/x.pat give data/x.pat; a path equal to the folder
    // itself is outside.
    const std::string relative = inside ? downloadedPath.substr(launcherDirectory_.size()) : std::string();
    // A path outside the folder, or one that SafeRelativePath would rewrite, fails with EINVAL
    // before anything on disk is touched.
    if (!inside || platform::SafeRelativePath(relative) != relative) {
        systemError = EINVAL;
        return false;
    }

    std::string installedRelative = relative;
    if (EndsWith(installedRelative, kPatSuffix))
        installedRelative.resize(installedRelative.size() - std::string(kPatSuffix).size());
    // A file without the suffix keeps its name and skips the rename; only the permission step
    // below runs for it.
    if (installedRelative != relative) {
        // Flushed before the rename, so a power cut cannot leave the right
        // name over data that never reached the disk; nothing on the way is
        // followed if it is a link.
        platform::File downloaded =
            platform::OpenBeneath(launcherDirectory_, relative, platform::File::Mode::ReadExisting);
        // If opening, flushing or renaming fails, the platform's last error is returned, and the
        // file keeps its suffixed name.
        if (!downloaded.IsOpen() || !downloaded.Flush() ||
            !platform::RenameBeneath(launcherDirectory_, relative, installedRelative)) {
            systemError = platform::LastError();
            return false;
        }
    }
    const std::string installed = launcherDirectory_ + installedRelative;
    if (EndsWith(installed, ".exe"))
        platform::RepairFilePermissions(installed);
    return true;
}

void ListFileInstaller::ReplaceUpdater() const
{
    Replace(kUpdater);
    if (overseas_)
        Replace(kOverseasUpdaterModule);
}

void ListFileInstaller::Replace(const std::string& name) const
{
    const std::string downloaded = downloadDirectory_ + name + kPatSuffix;
    // When nothing was downloaded for this name, the installed file is left alone and no backup is
    // made.
    if (!platform::FileExists(downloaded))
        return;
    const std::string installed = launcherDirectory_ + name;
    // The current file is copied to name.bak before it is overwritten, so the previous version
    // stays beside the new one.
    platform::CopyFile(installed, installed + ".bak", false);
    platform::CopyFile(downloaded, installed, false);
    platform::RepairFilePermissions(installed);
}
