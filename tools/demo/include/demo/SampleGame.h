#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The demo's game: a few files from several KiB to a few MiB, the patch lists
// that name them and the small lists checked at every start. Contents are
// pseudo-random by file, so the same game comes out on every machine.
class SampleGame {
public:
    // The patch lists, smallest first; each holds every file of the ones before.
    enum class PatchList { Prologue, Reboot, All };
    static constexpr PatchList kPatchLists[] = {PatchList::Prologue, PatchList::Reboot, PatchList::All};

    struct File {
        std::string name;    // installed name, '/' between folders
        uint64_t size = 0;
        char source = 'p';   // 'p' from the patch base, 'm' from the master base
        char mark = 0;       // 'g' for the files a first start cannot do without
        PatchList firstList = PatchList::Prologue;  // the smallest list naming it
        unsigned seed = 0;
    };

    // A file of the lists checked at every start, installed under its name.
    struct AlwaysFile {
        std::string name;
        uint64_t size = 0;
        bool storeOnly = false;  // only in the store edition's list
        unsigned seed = 0;
    };

    SampleGame();

    const std::vector<File>& Files() const { return files_; }
    const std::vector<AlwaysFile>& AlwaysFiles() const { return alwaysFiles_; }

    // The version the servers publish, and an older one for the install.
    static constexpr const char* kVersion = "01.00.05";
    static constexpr const char* kOutdatedVersion = "01.00.04";

    // "patchlist_prologue.txt", "patchlist_reboot.txt", "patchlist_all.txt".
    static std::string PatchListName(PatchList list);
    static std::string AlwaysListName(bool store);

    // The content of one file.
    static std::string Content(uint64_t size, unsigned seed);

    // Lines "name.pat<TAB>MD5<TAB>size<TAB>source[<TAB>mark]" with '?' for
    // spaces in names, as the patch engine reads them.
    std::string PatchListText(PatchList list) const;
    // Lines "name<TAB>size<TAB>MD5", as the list downloader reads them.
    std::string AlwaysListText(bool store) const;

private:
    std::vector<File> files_;
    std::vector<AlwaysFile> alwaysFiles_;
    std::vector<std::string> digests_;        // by file
    std::vector<std::string> alwaysDigests_;  // by always-checked file
};
