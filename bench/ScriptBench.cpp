// The settings script layer against plain Lua in one run: loading and saving
// a realistic user.zarn on our heap versus the system allocator, and sibling
// lookups that reuse the walker's prefix versus lookups that start afresh.
// Prints the ratios at the end; exits non-zero when one is below its target.

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "RatioReporter.h"
#include "foundation/Directories/StartUpInformation.h"
#include "foundation/Stream/SafeSaveWriter.h"
#include "script/DirectoryContext.h"
#include "script/TableWriter.h"

namespace {

using Mirev::Script::DirectoryContext;

// About 400 keys in the shape of the game's settings file.
std::string SettingsText()
{
    // The fixed seed 5 makes the text identical in every run and for every benchmark that reads
    // it.
    std::mt19937 random(5);
    std::ostringstream text;
    text << "Ini = {\n";
    // There are 20 groups of 20 keys, 400 keys in all. The kind of each value cycles by key % 4:
    // keys 0, 4, 8 and so on get numbers, keys 1, 5 and so on get booleans, then strings, then
    // ratios.
    for (int group = 0; group < 20; ++group) {
        text << "    Group" << group << " = {\n";
        for (int key = 0; key < 20; ++key) {
            switch (key % 4) {
            case 0: text << "        Number" << key << " = " << random() % 100000 << ",\n"; break;
            case 1: text << "        Flag" << key << " = " << (random() % 2 ? "true" : "false") << ",\n"; break;
            case 2: text << "        Text" << key << " = \"value " << random() % 1000 << "\",\n"; break;
            // The remainder is written after "0." as it is, so 7 gives 0.7, not 0.007.
            default: text << "        Ratio" << key << " = 0." << random() % 1000 << ",\n"; break;
            }
        }
        text << "    },\n";
    }
    // Ini.Config.Draw holds Key0 to Key49, each equal to its index. SiblingLookups relies on these
    // names and values.
    text << "    Config = { Draw = {\n";
    for (int key = 0; key < 50; ++key)
        text << "        Key" << key << " = " << key << ",\n";
    text << "    } },\n}\n";
    return text.str();
}

// Creates a directory holding user.zarn and registers it as the data directory in a
// StartUpInformation. Because TheFiles keeps this object as a function static, the directory is
// removed at program exit.
struct Files {
    Files()
    {
        // The process id in the name keeps concurrent runs from sharing a directory.
        directory = std::filesystem::temp_directory_path() / ("zarn-script-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory);
        std::ofstream(directory / "user.zarn") << SettingsText();
        information.SetDirectory(Mirev::Directories::StartUpInformation::kDataDirectory, directory.string());
    }
    ~Files() { std::filesystem::remove_all(directory); }
    std::filesystem::path directory;
    Mirev::Directories::StartUpInformation information;
};

Files& TheFiles()
{
    static Files files;
    return files;
}

void OursLoadSave(benchmark::State& state)
{
    // This call exists only for its side effect: the file and directory exist before the first
    // timed load. A context is created in each iteration, so its creation and teardown are timed
    // along with loading and saving.
    TheFiles();
    for (auto _ : state) {
        auto context = DirectoryContext::Create();
        if (!context->DoSettingsFile("user.zarn") || !context->SaveTable("saved.zarn", "Ini"))
            state.SkipWithError("load or save failed");
    }
}

void SystemAllocatorLoadSave(benchmark::State& state)
{
    const std::string path = (TheFiles().directory / "user.zarn").string();
    const std::string saved = (TheFiles().directory / "saved-plain.zarn").string();
    for (auto _ : state) {
        // A new state is made per iteration and closed at its end, mirroring the context created
        // in OursLoadSave.
        lua_State* L = luaL_newstate();
        // The same collector tuning and libraries as the settings context, so
        // only the allocator and the context's own work differ.
        lua_gc(L, LUA_GCSETPAUSE, 50);
        lua_gc(L, LUA_GCSETSTEPMUL, 1000);
        for (lua_CFunction open : {luaopen_base, luaopen_table, luaopen_io, luaopen_string, luaopen_math}) {
            lua_pushcfunction(L, open);
            lua_call(L, 0, 0);
        }
        if (luaL_dofile(L, path.c_str()) != 0)
            state.SkipWithError("load failed");
        lua_getglobal(L, "Ini");
        // The top of the stack is the Ini value just pushed by lua_getglobal.
        const std::string text =
            Mirev::Script::ValueToText(L, lua_gettop(L), "Ini", Mirev::Script::TextForm::Readable);
        Mirev::Stream::Win32::SafeSaveWriter writer(saved);  // the same safe save
        writer.WriteAll(text.data(), text.size());
        lua_close(L);
    }
}

// With Fresh set, the walker is reset before each Find, so every lookup starts anew. Without it,
// consecutive sibling paths under Ini.Config.Draw can reuse the walker's prefix. Loading and path
// building happen before the loop and are not timed.
template <bool Fresh>
void SiblingLookups(benchmark::State& state)
{
    auto context = DirectoryContext::Create();
    const std::string text = SettingsText();
    context->RunBuffer(text.data(), text.size(), "settings");
    std::vector<std::string> paths;
    // This gives 10,000 paths cycling through Key0 to Key49, 200 times each.
    for (int i = 0; i < 10000; ++i)
        paths.push_back("Ini.Config.Draw.Key" + std::to_string(i % 50));
    auto& walker = context->CurrentState().GetWalker();
    for (auto _ : state) {
        int sum = 0;
        for (const std::string& path : paths) {
            if constexpr (Fresh)
                walker.Reset();
            sum += context->Find(path)->GetInteger();
        }
        // Each iteration's sum is 200 × (0 + … + 49) = 245,000. Keeping it observable stops the
        // lookups from being optimised away.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}

}  // namespace

BENCHMARK(OursLoadSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(SystemAllocatorLoadSave)->Unit(benchmark::kMicrosecond);
// These names are the ones main's pairs refer to.
BENCHMARK(SiblingLookups<false>)->Name("PrefixLookups")->Unit(benchmark::kMicrosecond);
BENCHMARK(SiblingLookups<true>)->Name("FreshLookups")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Time is the measure here because these runs set no byte counts. The ratio is the peer's time
    // over ours, so 120 µs against 100 µs gives 1.2.
    RatioReporter reporter({
        {"OursLoadSave", "SystemAllocatorLoadSave", 1.0, RatioReporter::Measure::Time},
        {"PrefixLookups", "FreshLookups", 1.0, RatioReporter::Measure::Time},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.AllMet() ? 0 : 1;
}
