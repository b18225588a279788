#pragma once

#include <string>

// The file steps of a list download: clearing what an earlier launcher
// download left, putting a downloaded file in place, and replacing the
// updater, which cannot replace itself.
class ListFileInstaller {
public:
    static constexpr const char* kPatSuffix = ".pat";
    static constexpr const char* kUpdater = "zarnupdater.exe";
    static constexpr const char* kOverseasUpdaterModule = "zarnupdater_na.dll";

    // Both folders end with the separator.
    ListFileInstaller(std::string launcherDirectory, std::string downloadDirectory, bool overseas);

    // Deletes the ".pat" downloads of the launcher's own files.
    void RemoveLauncherLeftovers() const;

    // Moves a file downloaded below the launcher folder onto its name without
    // ".pat" and makes an ".exe" runnable for every user. False with the
    // system error code when the move failed or the path lies outside the
    // launcher folder.
    bool Install(const std::string& downloadedPath, int& systemError) const;

    // Puts a downloaded updater (and in the overseas edition its module) in
    // place at once, keeping the old one as ".bak". Copy failures are ignored:
    // the updater then runs in its old version.
    void ReplaceUpdater() const;

private:
    void Replace(const std::string& name) const;

    std::string launcherDirectory_;
    std::string downloadDirectory_;
    bool overseas_;
};
