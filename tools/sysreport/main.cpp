// zarnsysreport /t PATH: the environment report the launcher offers for
// support requests. It stands in for the system's own diagnostic tool, so it
// reads what Linux tells in /proc, /sys and /etc directly.

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Environment.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/FileSystem.h"

namespace {

namespace fs = std::filesystem;

// What every section writes when its source cannot be read or parsed.
constexpr const char* kNotAvailable = "not available";

// ZARN_SYSREPORT_ROOT puts /proc, /sys and /etc below another directory, so
// the tests can describe a machine of their choosing.
class Sources {
public:
    // With the variable unset the root is empty, so Path returns the path unchanged. Otherwise the
    // root is simply prefixed: a root of /tmp/m turns /proc/uptime into /tmp/m/proc/uptime.
    Sources() : root_(platform::EnvironmentValue("ZARN_SYSREPORT_ROOT").value_or("")) {}
    std::string Path(const std::string& absolute) const { return root_ + absolute; }

private:
    std::string root_;
};

// Gives nullopt only when the file cannot be opened; a readable empty file gives an empty string.
std::optional<std::string> ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Trim(const std::string& text)
{
    const auto notBlank = [](unsigned char c) { return !std::isspace(c); };
    const auto first = std::find_if(text.begin(), text.end(), notBlank);
    // `last` is one past the last non-blank. For all-blank text, first is the end and last is the
    // begin, so the check fails and an empty string is returned.
    const auto last = std::find_if(text.rbegin(), text.rend(), notBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

// Runs of blanks as one space: /proc pads its columns.
std::string Squeeze(const std::string& text)
{
    std::string squeezed;
    // Trimming first means the text starts with a non-blank, so squeezed.back() is only reached
    // once something is in it. For example, "Intel(R)   Core\t i7" becomes "Intel(R) Core i7".
    for (const char c : Trim(text)) {
        const bool blank = std::isspace(static_cast<unsigned char>(c));
        if (!blank)
            squeezed += c;
        else if (squeezed.back() != ' ')
            squeezed += ' ';
    }
    return squeezed;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each '\n' but keeps a '\r'.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "key : value" lines as in /proc/cpuinfo and /proc/meminfo.
std::pair<std::string, std::string> SplitKeyValue(const std::string& line)
{
    // Splits at the first colon, so a value keeps any colons of its own; a line without a colon
    // gives an empty value.
    const auto colon = line.find(':');
    if (colon == std::string::npos)
        return {Trim(line), {}};
    return {Trim(line.substr(0, colon)), Trim(line.substr(colon + 1))};
}

class Report {
public:
    // A blank line goes before every section but the first, and the name is underlined with as
    // many dashes as it has characters: "CPU" gives "CPU\n---\n".
    void Section(const std::string& name)
    {
        if (!text_.empty())
            text_ += '\n';
        text_ += name + '\n' + std::string(name.size(), '-') + '\n';
    }
    void Item(const std::string& key, const std::string& value) { text_ += "  " + key + ": " + value + '\n'; }
    void Note(const std::string& line) { text_ += "  " + line + '\n'; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

std::string LocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[64];
    // If the local time cannot be found or formatted, the item reads "not available"; %z gives the
    // numeric offset, such as +0900.
    if (!::localtime_r(&now, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local) == 0)
        return kNotAvailable;
    return text;
}

// A value from os-release: shell-style, possibly quoted.
std::string OsReleaseValue(const std::string& raw)
{
    std::string value = raw;
    // Strips one matching pair of quotes, then a backslash drops out and keeps the next character:
    // "A \"B\"" becomes A "B". A lone backslash at the end is kept.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        unescaped += value[i];
    }
    return unescaped;
}

std::string Distribution(const Sources& sources)
{
    // Falls through to /usr/lib when /etc cannot be read, or when it has neither PRETTY_NAME nor
    // NAME.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        const auto text = ReadText(sources.Path(path));
        if (!text)
            continue;
        std::map<std::string, std::string> fields;
        for (const std::string& line : Lines(*text)) {
            const auto equals = line.find('=');
            // Comment lines are skipped. Where a key repeats, the later line wins; line[0] exists
            // because an '=' was found.
            if (equals != std::string::npos && line[0] != '#')
                fields[Trim(line.substr(0, equals))] = OsReleaseValue(Trim(line.substr(equals + 1)));
        }
        if (!fields["PRETTY_NAME"].empty())
            return fields["PRETTY_NAME"];
        if (!fields["NAME"].empty())
            return Trim(fields["NAME"] + " " + fields["VERSION"]);
    }
    return kNotAvailable;
}

std::string Uptime(const Sources& sources)
{
    const auto text = ReadText(sources.Path("/proc/uptime"));
    long long seconds = -1;
    // Reading a long long stops at the '.', so "93784.52 …" gives 93784 seconds.
    if (!text || !(std::istringstream(*text) >> seconds) || seconds < 0)
        return kNotAvailable;
    const long long days = seconds / 86400;
    char clock[32];
    // 93784 seconds is 1 day with 7384 left over: 2 hours, 3 minutes and 4 seconds, so it reads "1
    // day 02:03:04". Hours are taken modulo 24 because the days are counted apart.
    std::snprintf(clock, sizeof clock, "%02lld:%02lld:%02lld", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
    return (days > 0 ? std::to_string(days) + (days == 1 ? " day " : " days ") : std::string()) + clock;
}

void SystemSection(Report& report, const Sources& sources)
{
    report.Section("System");
    report.Item("Report time", LocalTime());
    utsname names{};
    // If uname fails, both Kernel and Architecture read "not available".
    const bool haveNames = ::uname(&names) == 0;
    report.Item("Kernel", haveNames ? std::string(names.sysname) + " " + names.release + " " + names.version
                                    : kNotAvailable);
    report.Item("Distribution", Distribution(sources));
    report.Item("Architecture", haveNames ? names.machine : kNotAvailable);
    report.Item("Uptime", Uptime(sources));
}

void CpuSection(Report& report, const Sources& sources)
{
    report.Section("CPU");
    const auto text = ReadText(sources.Path("/proc/cpuinfo"));
    std::string model;
    std::optional<std::string> flags;
    // Each "processor" line counts one logical processor. Core ids are paired with the latest
    // "physical id", so hyperthread siblings count once and cores of different packages stay
    // apart. Only the first model name and flags line are kept.
    int processors = 0;
    std::string physicalId;
    std::set<std::pair<std::string, std::string>> cores;
    for (const std::string& line : Lines(text.value_or(""))) {
        const auto [key, value] = SplitKeyValue(line);
        if (key == "processor")
            ++processors;
        else if (key == "model name" && model.empty())
            model = Squeeze(value);
        else if (key == "flags" && !flags)
            flags = value;
        else if (key == "physical id")
            physicalId = value;
        else if (key == "core id")
            cores.emplace(physicalId, value);
    }
    // With no cpuinfo, or none of these keys in it, the section is a single note instead of items.
    if (model.empty() && processors == 0 && !flags) {
        report.Note(kNotAvailable);
        return;
    }
    report.Item("Model", model.empty() ? kNotAvailable : model);
    report.Item("Logical processors", processors > 0 ? std::to_string(processors) : kNotAvailable);
    report.Item("Cores", cores.empty() ? kNotAvailable : std::to_string(cores.size()));
    if (!flags) {
        report.Item("Flags", kNotAvailable);
        return;
    }
    // Flags are matched as whole words, so "avx" is not found inside "avx2".
    std::set<std::string> present;
    std::istringstream words(*flags);
    for (std::string word; words >> word;)
        present.insert(word);
    // The kernel spells SSE4.2 "sse4_2".
    const std::pair<const char*, const char*> interesting[] = {
        {"sse4.2", "sse4_2"}, {"avx", "avx"}, {"avx2", "avx2"}, {"pclmulqdq", "pclmulqdq"}};
    for (const auto& [label, flag] : interesting)
        report.Item(label, present.count(flag) ? "yes" : "no");
}

void MemorySection(Report& report, const Sources& sources)
{
    report.Section("Memory");
    std::map<std::string, std::string> fields;
    for (const std::string& line : Lines(ReadText(sources.Path("/proc/meminfo")).value_or(""))) {
        const auto [key, value] = SplitKeyValue(line);
        fields[key] = value;
    }
    const std::pair<const char*, const char*> shown[] = {
        {"MemTotal", "Total"}, {"MemAvailable", "Available"}, {"SwapTotal", "Swap total"}, {"SwapFree", "Swap free"}};
    bool any = false;
    for (const auto& [field, label] : shown) {
        // Only values given in kB count, for example 16384000 kB gives 16000 MiB by integer
        // division. A field that is missing reads as empty, fails to parse and is skipped.
        unsigned long long kib = 0;
        std::string unit;
        if (!(std::istringstream(fields[field]) >> kib >> unit) || unit != "kB")
            continue;
        report.Item(label, std::to_string(kib / 1024) + " MiB");
        any = true;
    }
    if (!any)
        report.Note(kNotAvailable);
}

// The DRM entries: cards ("card0") and their connectors ("card0-HDMI-A-1").
struct DrmEntries {
    std::vector<std::string> cards;
    std::vector<std::string> connectors;
};

DrmEntries ListDrm(const Sources& sources)
{
    DrmEntries entries;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(sources.Path("/sys/class/drm"), error)) {
        const std::string name = entry.path().filename().string();
        // Only names of the form card<digits>, optionally followed by a dash and a connector, are
        // kept. "card0-HDMI-A-1" is a connector and "card1" is a card, while "card" itself and
        // names such as "renderD128" are skipped.
        if (name.rfind("card", 0) != 0 || name.size() == 4)
            continue;
        const auto dash = name.find('-');
        const std::string number = name.substr(4, dash == std::string::npos ? std::string::npos : dash - 4);
        // One to six digits, so the stoi calls in byNumber always get a number that fits an int.
        if (number.empty() || number.size() > 6 ||
            !std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        (dash == std::string::npos ? entries.cards : entries.connectors).push_back(name);
    }
    // card10 after card9.
    const auto byNumber = [](const std::string& a, const std::string& b) {
        // stoi reads only the leading digits, so "card10-DP-1" sorts under 10. Equal numbers fall
        // back to the full name.
        return std::make_pair(std::stoi(a.substr(4)), a) < std::make_pair(std::stoi(b.substr(4)), b);
    };
    std::sort(entries.cards.begin(), entries.cards.end(), byNumber);
    std::sort(entries.connectors.begin(), entries.connectors.end(), byNumber);
    return entries;
}

// Known vendor ids show as "Intel (0x8086)"; any other id is shown as read. The match is exact
// after trimming.
std::string VendorName(const std::string& id)
{
    static const std::map<std::string, std::string> names = {
        {"0x8086", "Intel"}, {"0x10de", "NVIDIA"}, {"0x1002", "AMD"}, {"0x15ad", "VMware"}, {"0x1af4", "virtio"}};
    const auto found = names.find(id);
    return found == names.end() ? id : found->second + " (" + id + ")";
}

void GraphicsSection(Report& report, const Sources& sources, const DrmEntries& drm)
{
    report.Section("Graphics");
    for (const std::string& card : drm.cards) {
        // Each part is added only when its sysfs file or link can be read; the driver is the last
        // part of the link's target.
        const std::string device = sources.Path("/sys/class/drm/" + card + "/device");
        std::vector<std::string> parts;
        if (const auto vendor = ReadText(device + "/vendor"))
            parts.push_back("vendor " + VendorName(Trim(*vendor)));
        if (const auto id = ReadText(device + "/device"))
            parts.push_back("device " + Trim(*id));
        std::error_code error;
        const fs::path driver = fs::read_symlink(device + "/driver", error);
        if (!error)
            parts.push_back("driver " + driver.filename().string());
        std::string line;
        for (const std::string& part : parts)
            line += (line.empty() ? "" : ", ") + part;
        // A card with none of the three parts still gets a line.
        report.Item(card, line.empty() ? kNotAvailable : line);
    }
    if (drm.cards.empty())
        report.Note(kNotAvailable);
}

void DisplaysSection(Report& report, const Sources& sources, const DrmEntries& drm)
{
    report.Section("Displays");
    bool anyStatus = false;
    bool anyConnected = false;
    for (const std::string& connector : drm.connectors) {
        const std::string directory = sources.Path("/sys/class/drm/" + connector);
        // A connector without a readable status is left out of the report.
        const auto status = ReadText(directory + "/status");
        if (!status)
            continue;
        anyStatus = true;
        if (Trim(*status) != "connected")
            continue;
        anyConnected = true;
        // The kernel lists a mode once per refresh rate.
        std::vector<std::string> modes;
        // Repeated modes are dropped, keeping the order in which they first appear.
        for (const std::string& line : Lines(ReadText(directory + "/modes").value_or(""))) {
            const std::string mode = Trim(line);
            if (!mode.empty() && std::find(modes.begin(), modes.end(), mode) == modes.end())
                modes.push_back(mode);
        }
        std::string list;
        for (const std::string& mode : modes)
            list += (list.empty() ? "" : ", ") + mode;
        report.Item(connector, "connected, modes " + (list.empty() ? std::string(kNotAvailable) : list));
    }
    // Tells apart "no connector could be read" from "every connector is disconnected".
    if (!anyStatus)
        report.Note(kNotAvailable);
    else if (!anyConnected)
        report.Note("no display connected");
}

// /proc/asound/cards gives two lines a card:
//  0 [PCH            ]: HDA-Intel - HDA Intel PCH
//                       HDA Intel PCH at 0xf7f10000 irq 32
void AudioSection(Report& report, const Sources& sources)
{
    report.Section("Audio");
    const auto text = ReadText(sources.Path("/proc/asound/cards"));
    std::vector<std::string> cards;
    for (const std::string& line : Lines(text.value_or(""))) {
        // A line that begins with a digit starts a card, and so does any line before the first
        // card. Other lines are added in parentheses to the last card, and a "---" line (no cards
        // at all) becomes "no sound card".
        const std::string squeezed = Squeeze(line);
        if (squeezed.empty())
            continue;
        if (squeezed.rfind("---", 0) == 0) {
            cards.push_back("no sound card");
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(squeezed[0])) || cards.empty()) {
            std::string header = squeezed;
            const auto padded = header.find(" ]");
            // Squeezing turns the "[PCH    ]" padding into "[PCH ]", and removing that space gives
            // "[PCH]".
            if (padded != std::string::npos)
                header.erase(padded, 1);
            cards.push_back(header);
        } else {
            cards.back() += " (" + squeezed + ")";
        }
    }
    for (const std::string& card : cards)
        report.Note(card);
    if (cards.empty())
        report.Note(kNotAvailable);
}

constexpr const char* kRunnerLog = "wine.log";
// Only the last 64 KiB of the log go into the report.
constexpr size_t kRunnerLogTail = 64 * 1024;
constexpr std::string_view kRunMarker = "==== ";

bool EndsWithExe(std::string_view word)
{
    // Drops the shell's single quotes and compares case-blind, so "'C:\Game.EXE'" counts.
    if (word.size() >= 2 && word.front() == '\'' && word.back() == '\'')
        word = word.substr(1, word.size() - 2);
    if (word.size() < 4)
        return false;
    std::string end(word.substr(word.size() - 4));
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    return end == ".exe";
}

// A run's first line names its command: "==== date time VAR=value... runner
// program.exe arguments". The game's arguments carry the player's session
// token, which has no place in a report sent to support, so the line ends
// with the program.
std::string WithoutArguments(const std::string& line)
{
    // The date and the time, then the command's words, quoted the shell's way.
    size_t at = kRunMarker.size();
    // From the index after "==== ", two searches end on the space after the time, just before the
    // command. A line with fewer fields is returned whole.
    for (int field = 0; field < 2 && at != std::string::npos; ++field)
        at = line.find(' ', at + 1);
    if (at == std::string::npos)
        return line;
    const size_t commandStart = at;
    bool quoted = false;
    size_t wordStart = std::string::npos;
    // Walks the command's words, keeping spaces inside single quotes within a word; i == size ends
    // the last word. The line is cut after the first word ending in .exe, with a marker if
    // anything followed it. If no word ends in .exe, the whole command is dropped.
    for (size_t i = commandStart; i <= line.size(); ++i) {
        const bool end = i == line.size();
        if (!end && line[i] == '\'')
            quoted = !quoted;
        if (!end && (quoted || line[i] != ' ')) {
            if (wordStart == std::string::npos)
                wordStart = i;
            continue;
        }
        if (wordStart == std::string::npos)
            continue;
        if (EndsWithExe(std::string_view(line).substr(wordStart, i - wordStart)))
            return line.substr(0, i) + (i < line.size() ? " [arguments left out]" : "");
        wordStart = std::string::npos;
    }
    return line.substr(0, commandStart) + " [command left out]";
}

// The runner's log from the report's folder (the launcher's data folder),
// its last runs only, since a chatty program can fill it.
void RunnerLogSection(Report& report, const std::string& reportPath)
{
    // The log sits in the report's folder. If its size cannot be read (for example, it does not
    // exist), no section is written.
    const fs::path log = fs::path(reportPath).parent_path() / kRunnerLog;
    std::error_code error;
    const auto size = fs::file_size(log, error);
    if (error)
        return;
    std::ifstream file(log, std::ios::binary);
    if (!file)
        return;
    // Seeks to the last kRunnerLogTail bytes; gcount then trims the buffer to what was actually
    // read.
    const bool cut = size > kRunnerLogTail;
    if (cut)
        file.seekg(static_cast<std::streamoff>(size - kRunnerLogTail));
    std::string text(kRunnerLogTail, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    // From the first whole line on.
    if (cut)
        text.erase(0, text.find('\n') == std::string::npos ? text.size() : text.find('\n') + 1);
    report.Section(std::string("Wine log (") + kRunnerLog + (cut ? ", its end" : "") + ")");
    for (std::string line : Lines(text)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Lines that start a run are rewritten by WithoutArguments; all other lines are copied
        // with any '\r' removed.
        report.Note(line.rfind(kRunMarker, 0) == 0 ? WithoutArguments(line) : line);
    }
}

std::string BuildReport(const std::string& reportPath)
{
    const Sources sources;
    // The DRM listing is read once and shared by the graphics and display sections.
    const DrmEntries drm = ListDrm(sources);
    Report report;
    SystemSection(report, sources);
    CpuSection(report, sources);
    MemorySection(report, sources);
    GraphicsSection(report, sources, drm);
    DisplaysSection(report, sources, drm);
    AudioSection(report, sources);
    // The runner's log comes last, and only when it exists.
    RunnerLogSection(report, reportPath);
    return "ZARN environment report\n\n" + report.Text();
}

// Written beside the target and renamed onto it: the launcher shows the
// report as soon as the name exists, so it must never exist half-written.
bool WriteReport(const std::string& path, const std::string& text)
{
    // The text is written at offset 0, flushed and closed before the rename. If any step fails,
    // the temporary file is removed and the error read before the removal is reported.
    const std::string temporary = path + ".tmp";
    platform::File file = platform::File::Open(temporary, platform::File::Mode::CreateTruncate);
    bool written = file.IsOpen() && file.WriteAt(text.data(), text.size(), 0) && file.Flush();
    file.Close();
    written = written && platform::RenameReplace(temporary, path);
    if (!written) {
        const int error = platform::LastError();
        platform::RemoveFile(temporary);
        std::fprintf(stderr, "zarnsysreport: cannot write %s: %s\n", path.c_str(), platform::ErrorText(error).c_str());
    }
    return written;
}

int Usage()
{
    std::fputs("usage: zarnsysreport /t PATH\n"
               "Writes an environment report to PATH. The words after /t form the path,\n"
               "so a path with blanks may be given unquoted. The end of the runner's log,\n"
               "wine.log beside the report, is added when it is there.\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // Takes "/t" or "/T" followed by at least one word of the path.
    if (argc < 3 || (std::string(argv[1]) != "/t" && std::string(argv[1]) != "/T"))
        return Usage();
    // The launcher passes everything after "/t " as the path, blanks included.
    std::string path = argv[2];
    // Words are joined with single spaces, so "My" and "Docs/r.txt" give "My Docs/r.txt"; any
    // other runs of blanks in the path are not kept.
    for (int i = 3; i < argc; ++i)
        path += std::string(" ") + argv[i];
    // Empty only when the single path word is itself empty.
    if (path.empty())
        return Usage();
    return WriteReport(path, BuildReport(path)) ? 0 : 1;
}
