/*
 * Defines the demo game's files and produces their contents and lists. The constructor fills both
 * tables, gives each file a seed and hashes its generated content once. The list texts then read
 * those digests by index, so digests_ and alwaysDigests_ must stay parallel to files_ and
 * alwaysFiles_. Content is used here for the digests and by the server tree for the served files,
 * so each list entry matches the bytes served under that name.
 */
#include "demo/SampleGame.h"

#include <random>

#include "foundation/Crypt/MD5.h"

namespace {

constexpr uint64_t KiB = 1024;
constexpr uint64_t MiB = 1024 * KiB;

}  // namespace

SampleGame::SampleGame()
{
    // Two files above 1 MiB from each base, so split transfers show with the
    // demo's split threshold; a name with a space; 'g' files in two lists.
    files_ = {
        {"data/config/system.cfg", 6 * KiB, 'p', 0, PatchList::Prologue},
        {"data/config/network.cfg", 3 * KiB, 'p', 0, PatchList::Prologue},
        {"data/prologue/scenario.dat", 400 * KiB, 'p', 'g', PatchList::Prologue},
        {"data/prologue/movie/opening.usm", 2 * MiB + 512 * KiB, 'm', 'g', PatchList::Prologue},
        {"data/common/font/main font.fnt", 300 * KiB, 'p', 0, PatchList::Prologue},
        {"data/common/sound/bgm_title.ogg", 1 * MiB + 200 * KiB, 'm', 0, PatchList::Prologue},
        {"data/reboot/field/area01.pack", 1 * MiB + 512 * KiB, 'p', 'g', PatchList::Reboot},
        {"data/reboot/field/area02.pack", 900 * KiB, 'p', 'g', PatchList::Reboot},
        {"data/reboot/chara/player.model", 700 * KiB, 'm', 0, PatchList::Reboot},
        {"data/reboot/ui/hud.tex", 150 * KiB, 'p', 0, PatchList::Reboot},
        {"data/classic/field/lobby.pack", 1 * MiB + 800 * KiB, 'm', 0, PatchList::All},
        {"data/classic/chara/npc.model", 500 * KiB, 'p', 0, PatchList::All},
        {"data/classic/ui/menu.tex", 80 * KiB, 'p', 0, PatchList::All},
    };
    alwaysFiles_ = {
        {"data/always/protect.des", 40 * KiB, false},
        {"data/always/message.bin", 12 * KiB, false},
        {"data/always/store.des", 24 * KiB, true},
    };

    // Seeds run on across both tables: the thirteen files get 1 to 13 and the three always-checked
    // files get 14 to 16.
    unsigned seed = 1;
    for (File& file : files_) {
        file.seed = seed++;
        const std::string content = Content(file.size, file.seed);
        digests_.push_back(Mirev::Crypt::MD5::Text(content.data(), content.size()));
    }
    for (AlwaysFile& file : alwaysFiles_) {
        file.seed = seed++;
        const std::string content = Content(file.size, file.seed);
        alwaysDigests_.push_back(Mirev::Crypt::MD5::Text(content.data(), content.size()));
    }
}

std::string SampleGame::PatchListName(PatchList list)
{
    switch (list) {
    case PatchList::Prologue:
        return "patchlist_prologue.txt";
    case PatchList::Reboot:
        return "patchlist_reboot.txt";
    case PatchList::All:
        // All breaks out to the return below, which also gives every path of the function a return
        // value.
        break;
    }
    return "patchlist_all.txt";
}

std::string SampleGame::AlwaysListName(bool store)
{
    return store ? "patchlist_always_win10.txt" : "patchlist_always.txt";
}

std::string SampleGame::Content(uint64_t size, unsigned seed)
{
    // std::mt19937_64 is fully specified by the C++ standard, so a given seed yields the same
    // bytes on every platform.
    std::mt19937_64 generator(seed);
    std::string content(size, '\0');
    for (uint64_t at = 0; at < size; at += 8) {
        const uint64_t bits = generator();
        // Each 64-bit draw fills eight bytes, lowest byte first, and the last draw is cut short. A
        // size of 10 uses two draws and only the low two bytes of the second.
        for (uint64_t i = 0; i < 8 && at + i < size; ++i)
            content[at + i] = static_cast<char>(bits >> (8 * i));
    }
    return content;
}

std::string SampleGame::PatchListText(PatchList list) const
{
    std::string text;
    for (size_t i = 0; i < files_.size(); ++i) {
        const File& file = files_[i];
        // The enum's order makes the lists cumulative. For Reboot, the six Prologue and four
        // Reboot files are listed, and the three All files are skipped.
        if (file.firstList > list)
            continue;
        std::string listed = file.name + ".pat";
        // Only the list line changes: "main font.fnt" is listed as "main?font.fnt.pat", while its
        // name in files_ keeps the space.
        for (char& c : listed) {
            if (c == ' ')
                c = '?';
        }
        text += listed + '\t' + digests_[i] + '\t' + std::to_string(file.size) + '\t' + file.source;
        // A file without a mark ends after its source column.
        if (file.mark)
            text += std::string("\t") + file.mark;
        text += "\r\n";
    }
    return text;
}

std::string SampleGame::AlwaysListText(bool store) const
{
    std::string text;
    for (size_t i = 0; i < alwaysFiles_.size(); ++i) {
        const AlwaysFile& file = alwaysFiles_[i];
        // The plain list leaves out store.des, so it has two lines and the store list has three.
        // These names carry no ".pat" suffix.
        if (file.storeOnly && !store)
            continue;
        text += file.name + '\t' + std::to_string(file.size) + '\t' + alwaysDigests_[i] + "\r\n";
    }
    return text;
}
