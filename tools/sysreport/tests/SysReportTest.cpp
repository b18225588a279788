// Runs the built zarnsysreport as the launcher does and reads the report it
// leaves, on this machine and on machines described below ZARN_SYSREPORT_ROOT.

#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/UniqueFd.h"

using testsupport::ChildProcess;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;
using Lines = std::vector<std::string>;

namespace {

const Lines kSections = {"System", "CPU", "Memory", "Graphics", "Displays", "Audio"};

ChildProcess::Result SysReport(Lines arguments)
{
    arguments.insert(arguments.begin(), ZARNSYSREPORT_PATH);
    return ChildProcess::Run(arguments);
}

struct ParsedReport {
    Lines order;                          // section names as they appear
    std::map<std::string, Lines> bodies;  // each section's lines, indent removed
};

// A section is a name underlined with dashes, then indented lines.
ParsedReport Parse(const std::string& text)
{
    Lines lines;
    std::istringstream in(text);
    // getline splits on '\n' only, so a '\r' before a newline would stay on the line and make it
    // differ from the plain strings the tests expect.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ParsedReport report;
    std::string current;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A header is a non-empty line followed by exactly as many dashes as it has characters:
        // "CPU" over "---" starts a section, while "CPU" over "----" does not. The report's first
        // line, "ZARN environment report", has no underline, so it is skipped.
        if (i + 1 < lines.size() && !lines[i].empty() && lines[i + 1] == std::string(lines[i].size(), '-')) {
            current = lines[i];
            report.order.push_back(current);
            // This creates an empty body even for a section with no indented lines, so bodies.at()
            // does not throw and the emptiness check in the first test can report such a section.
            report.bodies[current];
            // Skips the dash line so it is not read as body text.
            ++i;
        } else if (!current.empty() && lines[i].rfind("  ", 0) == 0) {
            // Only lines that start with two blanks and follow a header are kept, and just those
            // two blanks are removed. Text before the first header and unindented lines are
            // dropped.
            report.bodies[current].push_back(lines[i].substr(2));
        }
    }
    return report;
}

// Matches "key: " at the start of a line, so "Swap" does not match "Swap total: 0 MiB". Returns
// "(missing)" rather than the tool's own "not available", so the two cases stay distinct.
std::string Item(const Lines& body, const std::string& key)
{
    for (const std::string& line : body)
        if (line.rfind(key + ": ", 0) == 0)
            return line.substr(key.size() + 2);
    return "(missing)";
}

std::vector<std::string> DirectoryEntries(const std::string& path)
{
    std::vector<std::string> names;
    // directory_iterator gives entries in no set order, so callers compare only with one name or
    // with nothing.
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    return names;
}

// How the report's name changed in `directory` while `action` ran: a report
// moved into place shows only IN_MOVED_TO, one written in place shows more.
std::vector<uint32_t> ChangesOf(const std::string& directory, const std::string& name,
                                const std::function<void()>& action)
{
    // The watch exists before action runs, so every change made during it is queued. IN_NONBLOCK
    // lets the read loop below stop once the queue is empty instead of waiting for more events.
    testsupport::UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    EXPECT_TRUE(watch.Valid());
    // A rename into place yields only IN_MOVED_TO for the name, while writing in place adds
    // IN_CREATE, IN_MODIFY or IN_CLOSE_WRITE.
    const uint32_t mask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO;
    EXPECT_GE(::inotify_add_watch(watch.Get(), directory.c_str(), mask), 0);
    action();
    std::vector<uint32_t> changes;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t got; (got = ::read(watch.Get(), buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            // Only the fixed header is copied out. The name follows it as event.len NUL-padded
            // bytes, so comparing the std::string with a C string stops at the first NUL.
            std::memcpy(&event, buffer + at, sizeof event);
            // Events with len 0 concern the watched directory itself and carry no name. Events for
            // other names, such as report.txt.tmp, are ignored.
            if (event.len > 0 && name == buffer + at + sizeof event)
                changes.push_back(event.mask);
            // Each record is its header plus its padded name, so this moves to the next event in
            // the same read.
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
    return changes;
}

// Runs the report against a machine described by files below `root`.
ParsedReport ReportOf(const TemporaryDirectory& root)
{
    // The report goes to its own directory so that it is never written below the described
    // machine's root.
    TemporaryDirectory out;
    testsupport::ScopedEnvironment environment;
    environment.Set("ZARN_SYSREPORT_ROOT", root.Path());
    // "/t" and then the output path is the form the launcher uses.
    const auto result = SysReport({"/t", out / "report.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return Parse(ReadWholeFile(out / "report.txt"));
}

}  // namespace

TEST(SysReport, ReportOfThisMachineHasEverySectionAndReplacesTheOldOne)
{
    TemporaryDirectory dir;
    const std::string path = dir.WriteFile("report.txt", "old report");
    dir.WriteFile("report.txt.tmp", "left over from an interrupted run");

    ChildProcess::Result result;
    // Exactly one event is expected for report.txt. Result is assigned inside the lambda, so its
    // exit code can only be checked after this.
    EXPECT_EQ(ChangesOf(dir.Path(), "report.txt", [&] { result = SysReport({"/t", path}); }),
              std::vector<uint32_t>{IN_MOVED_TO})
        << "the report must appear complete, in one step";
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The leftover report.txt.tmp must be gone as well.
    EXPECT_EQ(DirectoryEntries(dir.Path()), Lines{"report.txt"});

    const std::string text = ReadWholeFile(path);
    // rfind at position 0 tests for a prefix.
    EXPECT_EQ(text.rfind("ZARN environment report\n", 0), 0u) << text;
    const ParsedReport report = Parse(text);
    EXPECT_EQ(report.order, kSections) << text;
    for (const auto& [name, body] : report.bodies)
        EXPECT_FALSE(body.empty()) << name << " says nothing at all";
    const Lines& system = report.bodies.at("System");
    EXPECT_EQ(Item(system, "Kernel").rfind("Linux ", 0), 0u) << text;
    EXPECT_NE(Item(system, "Report time"), "(missing)");
    EXPECT_NE(Item(system, "Architecture"), "not available");
}

TEST(SysReport, PathWithBlanksMayArriveInOnePieceOrSeveral)
{
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "Zarn Data");
    const std::string expected = dir / "Zarn Data/zarn dxdiag.txt";
    // The same path arrives in one argument, split at every blank into three, or split at the
    // first blank only with an upper-case /T. The traced sizes 2, 4 and 3 tell the cases apart.
    const std::vector<Lines> commandLines = {
        {"/t", expected},
        {"/t", dir / "Zarn", "Data/zarn", "dxdiag.txt"},
        {"/T", dir / "Zarn", "Data/zarn dxdiag.txt"},
    };
    for (const Lines& arguments : commandLines) {
        SCOPED_TRACE(arguments.size());
        // Removing the file first stops a report from an earlier case from passing this one.
        std::filesystem::remove(expected);
        const auto result = SysReport(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(Parse(ReadWholeFile(expected)).order, kSections);
        EXPECT_EQ(DirectoryEntries(dir / "Zarn Data"), Lines{"zarn dxdiag.txt"});
    }
}

TEST(SysReport, BadCommandLineShowsUsageAndExits2)
{
    TemporaryDirectory dir;
    const std::vector<Lines> commandLines = {
        {}, {"/t"}, {"/t", ""}, {"/x", dir / "report.txt"}, {dir / "report.txt"}, {"t", dir / "report.txt"},
    };
    for (const Lines& arguments : commandLines) {
        SCOPED_TRACE(arguments.empty() ? "(none)" : arguments[0]);
        const auto result = SysReport(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("usage: zarnsysreport /t PATH"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // No case may create anything, not even a temporary file.
    EXPECT_TRUE(DirectoryEntries(dir.Path()).empty());
}

TEST(SysReport, UnwritablePathSaysWhyAndExits1)
{
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "a directory");
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir / "missing/report.txt", "No such file or directory"},
        {dir / "a directory", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = SysReport({"/t", c.path});
        EXPECT_EQ(result.exitCode, 1);
        // The message must hold the path, then ": ", then the system's text for the error.
        EXPECT_NE(result.err.find(c.path + ": " + c.reason), std::string::npos) << result.err;
    }
    EXPECT_EQ(DirectoryEntries(dir.Path()), Lines{"a directory"}) << "a temporary file was left behind";
    // Nothing may be written inside the directory that was named as the target.
    EXPECT_TRUE(DirectoryEntries(dir / "a directory").empty());
}

TEST(SysReport, DescribesWhatTheSystemTells)
{
    TemporaryDirectory root;
    // Distribution comes from PRETTY_NAME, not NAME.
    root.WriteFile("etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    // 273906.55 s is 3 days (259200) plus 14706.55 s, which is 4 h (14400), 5 min (300) and 6.55
    // s. The fraction is dropped, giving "3 days 04:05:06".
    root.WriteFile("proc/uptime", "273906.55 1000.00\n");
    // Three logical processors on two cores; avx2 and avx512f without plain avx.
    const std::string flags = "flags\t\t: fpu sse4_1 sse4_2 avx2 avx512f pclmulqdq\n";
    // Three processor entries give 3 logical processors. The distinct (physical id, core id) pairs
    // (0,0) and (0,1) give 2 cores. The run of blanks in the model name must collapse to one.
    root.WriteFile("proc/cpuinfo",
                   "processor\t: 0\nmodel name\t: Intel(R) Core(TM) i7-8700   CPU @ 3.20GHz\n"
                   "physical id\t: 0\ncore id\t\t: 0\n" + flags + "\n"
                   "processor\t: 1\nmodel name\t: Intel(R) Core(TM) i7-8700   CPU @ 3.20GHz\n"
                   "physical id\t: 0\ncore id\t\t: 0\n" + flags + "\n"
                   "processor\t: 2\nmodel name\t: Intel(R) Core(TM) i7-8700   CPU @ 3.20GHz\n"
                   "physical id\t: 0\ncore id\t\t: 1\n" + flags);
    // Sizes in kB are divided by 1024 and rounded down: 16318444 kB is 15935.98 MiB, reported as
    // 15935. MemFree is not reported.
    root.WriteFile("proc/meminfo", "MemTotal:       16318444 kB\nMemFree:         1000000 kB\n"
                                   "MemAvailable:    8159222 kB\nSwapTotal:             0 kB\n"
                                   "SwapFree:              0 kB\n");
    // The padded names in brackets are trimmed, and each continuation line is added in
    // parentheses.
    root.WriteFile("proc/asound/cards", " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                                        "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
                                        " 1 [NVidia         ]: HDA-Intel - HDA NVidia\n"
                                        "                      HDA NVidia at 0xf7080000 irq 17\n");
    root.WriteFile("sys/class/drm/card0/device/vendor", "0x8086\n");
    root.WriteFile("sys/class/drm/card0/device/device", "0x3e92\n");
    // The driver is the last part of the symlink's target, "i915". card2 has no link and so has no
    // driver part.
    std::filesystem::create_directory_symlink("../../../bus/pci/drivers/i915",
                                              root / "sys/class/drm/card0/device/driver");
    root.WriteFile("sys/class/drm/card2/device/vendor", "0x1234\n");
    root.WriteFile("sys/class/drm/card2/device/device", "0x1111\n");
    // card10 has no files, so it is "not available". It is listed after card2, so cards are not in
    // plain text order. renderD128, version and the connector directories are not listed as cards.
    std::filesystem::create_directories(root / "sys/class/drm/card10");
    std::filesystem::create_directories(root / "sys/class/drm/renderD128");
    root.WriteFile("sys/class/drm/version", "drm 1.1.0 20060810\n");
    root.WriteFile("sys/class/drm/card0-HDMI-A-1/status", "connected\n");
    // The repeated 1920x1080 appears only once. DP-1 is disconnected and left out. eDP-1 has no
    // modes file.
    root.WriteFile("sys/class/drm/card0-HDMI-A-1/modes", "1920x1080\n1920x1080\n1280x720\n");
    root.WriteFile("sys/class/drm/card0-DP-1/status", "disconnected\n");
    root.WriteFile("sys/class/drm/card0-eDP-1/status", "connected\n");

    const ParsedReport report = ReportOf(root);
    ASSERT_EQ(report.order, kSections);
    const Lines& system = report.bodies.at("System");
    EXPECT_EQ(Item(system, "Distribution"), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(Item(system, "Uptime"), "3 days 04:05:06");
    EXPECT_EQ(report.bodies.at("CPU"), (Lines{"Model: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", "Logical processors: 3",
                                              "Cores: 2", "sse4.2: yes", "avx: no", "avx2: yes", "pclmulqdq: yes"}));
    EXPECT_EQ(report.bodies.at("Memory"),
              (Lines{"Total: 15935 MiB", "Available: 7967 MiB", "Swap total: 0 MiB", "Swap free: 0 MiB"}));
    EXPECT_EQ(report.bodies.at("Graphics"),
              (Lines{"card0: vendor Intel (0x8086), device 0x3e92, driver i915", "card2: vendor 0x1234, device 0x1111",
                     "card10: not available"}));
    EXPECT_EQ(report.bodies.at("Displays"),
              (Lines{"card0-HDMI-A-1: connected, modes 1920x1080, 1280x720",
                     "card0-eDP-1: connected, modes not available"}));
    EXPECT_EQ(report.bodies.at("Audio"),
              (Lines{"0 [PCH]: HDA-Intel - HDA Intel PCH (HDA Intel PCH at 0xf7f10000 irq 32)",
                     "1 [NVidia]: HDA-Intel - HDA NVidia (HDA NVidia at 0xf7080000 irq 17)"}));
}

TEST(SysReport, SaysNotAvailableWhereTheSystemTellsNothing)
{
    TemporaryDirectory empty;
    const ParsedReport nothing = ReportOf(empty);
    ASSERT_EQ(nothing.order, kSections);
    for (const char* section : {"CPU", "Memory", "Graphics", "Displays", "Audio"})
        EXPECT_EQ(nothing.bodies.at(section), Lines{"not available"}) << section;
    EXPECT_EQ(Item(nothing.bodies.at("System"), "Distribution"), "not available");
    EXPECT_EQ(Item(nothing.bodies.at("System"), "Uptime"), "not available");

    // A machine that answers, but with little: no connected display, no sound
    // card, a processor without a model name or x86 flags.
    TemporaryDirectory little;
    // A processor with no model name, no core ids and no x86 flags gives a single "Flags: not
    // available" line in place of the per-flag lines.
    little.WriteFile("proc/cpuinfo", "processor\t: 0\nFeatures\t: fp asimd\nCPU implementer\t: 0x41\n");
    little.WriteFile("proc/asound/cards", "--- no soundcards ---\n");
    // A disconnected connector alone gives "no display connected". No cardN directory exists, so
    // Graphics is "not available".
    little.WriteFile("sys/class/drm/card0-Virtual-1/status", "disconnected\n");
    const ParsedReport report = ReportOf(little);
    EXPECT_EQ(report.bodies.at("CPU"),
              (Lines{"Model: not available", "Logical processors: 1", "Cores: not available", "Flags: not available"}));
    EXPECT_EQ(report.bodies.at("Displays"), Lines{"no display connected"});
    EXPECT_EQ(report.bodies.at("Audio"), Lines{"no sound card"});
    EXPECT_EQ(report.bodies.at("Graphics"), Lines{"not available"});
}

TEST(SysReport, EndsWithTheRunnerLogBesideItWithoutTheGamesArguments)
{
    TemporaryDirectory dir;
    // run1 keeps its prefix and program but loses the arguments after it. run2 has no arguments
    // and is kept whole. run3 names no .exe, so its whole command is left out.
    const std::string run1 =
        "==== 2026-12-13 20:00:01 WINEPREFIX=/data/wine/A-1 /usr/lib/wine/wine64 '/games/Zarn Orbit/zarn.exe' "
        "-reboot -sgtoken 'secret-token@42'";
    const std::string run2 =
        "==== 2026-12-13 20:05:00 /usr/bin/gamemoderun /usr/lib/wine/wine64 /games/A/ZARNCLOUD.EXE";
    const std::string run3 = "==== 2026-12-13 20:06:00 /usr/lib/wine/wine64 /games/A/zarn -sgtoken secret-token@42";
    // The "\r\n" after run3 must not leave a '\r' on the reported line.
    dir.WriteFile("wine.log", run1 + "\nerr:module:import_dll Library d3d11.dll not found\n" + run2 + "\n" + run3 +
                                  "\r\nlast line\n");
    ASSERT_EQ(SysReport({"/t", dir / "report.txt"}).exitCode, 0);
    const std::string text = ReadWholeFile(dir / "report.txt");
    // The token must not appear anywhere in the report, not just in the log section.
    EXPECT_EQ(text.find("secret-token"), std::string::npos) << text;
    const ParsedReport report = Parse(text);
    Lines expected = kSections;
    expected.push_back("Wine log (wine.log)");
    ASSERT_EQ(report.order, expected) << text;
    EXPECT_EQ(report.bodies.at("Wine log (wine.log)"),
              (Lines{"==== 2026-12-13 20:00:01 WINEPREFIX=/data/wine/A-1 /usr/lib/wine/wine64 "
                     "'/games/Zarn Orbit/zarn.exe' [arguments left out]",
                     "err:module:import_dll Library d3d11.dll not found", run2,
                     "==== 2026-12-13 20:06:00 [command left out]", "last line"}));

    // A long log: its end only, from a whole line on.
    std::string log;
    for (int i = 0; i < 20000; ++i)
        log += "line " + std::to_string(i) + "\n";
    dir.WriteFile("wine.log", log);
    ASSERT_EQ(SysReport({"/t", dir / "report.txt"}).exitCode, 0);
    // operator[] gives an empty list if the section is missing, so ASSERT_FALSE reports it instead
    // of at() throwing.
    const Lines tail = Parse(ReadWholeFile(dir / "report.txt")).bodies["Wine log (wine.log, its end)"];
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(tail.back(), "line 19999");
    EXPECT_EQ(tail.front().rfind("line ", 0), 0u);
    EXPECT_LT(tail.size(), 20000u);
    EXPECT_GT(tail.size(), 5000u);

    // No log: no section.
    std::filesystem::remove(dir / "wine.log");
    ASSERT_EQ(SysReport({"/t", dir / "report.txt"}).exitCode, 0);
    EXPECT_EQ(Parse(ReadWholeFile(dir / "report.txt")).order, kSections);
}
