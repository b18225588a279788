/*
 * Builds the three progress lines from the latest snapshot and a smoothed byte rate. Update stores
 * each snapshot and, at most once per kShortestSample, folds the bytes moved since the last sample
 * into an exponentially weighted rate, starting over on a new phase; SecondsLeft divides the
 * remaining bytes by that rate. The line builders share UTF-8 helpers that walk text one character
 * at a time, so terminal cuts fall between characters and JSON strings stay valid UTF-8.
 */
#include "ProgressMeter.h"

#include <cmath>
#include <cstdio>

namespace zarntool {
namespace {

// One character of UTF-8 text at `at`: its length in bytes and its code
// point. A byte that starts no valid sequence counts as one character.
std::pair<size_t, char32_t> CharacterAt(const std::string& text, size_t at)
{
    // The lead byte gives the length and its payload bits: 0xC3 0xA9 is two bytes with code (0x03
    // << 6) | 0x29 = 0xE9. Lead bytes from 0xF8 up and stray continuation bytes stay single.
    const auto byte = static_cast<unsigned char>(text[at]);
    size_t length = 1;
    char32_t code = byte;
    if (byte >= 0xF0 && byte < 0xF8) {
        length = 4;
        code = byte & 0x07;
    } else if (byte >= 0xE0) {
        length = byte < 0xF0 ? 3 : 1;
        code = byte & 0x0F;
    } else if (byte >= 0xC0) {
        length = 2;
        code = byte & 0x1F;
    }
    // A sequence cut off by the end of the text, or one whose following byte is not a continuation
    // byte, falls back to the lone lead byte.
    if (length == 1 || at + length > text.size())
        return {1, byte};
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return {1, byte};
        code = (code << 6) | (next & 0x3F);
    }
    return {length, code};
}

int CharacterWidth(char32_t code)
{
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1F64F) ||
                      (code >= 0x20000 && code <= 0x3FFFD);
    // Everything outside the listed ranges, control and combining characters included, counts as
    // one column.
    return wide ? 2 : 1;
}

// Start offsets of the characters of `text`.
std::vector<size_t> CharacterStarts(const std::string& text)
{
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size(); at += CharacterAt(text, at).first)
        starts.push_back(at);
    return starts;
}

std::string Printed(const char* format, auto... values)
{
    char buffer[128];
    // snprintf cuts output past 127 bytes and always terminates the buffer.
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

int Percent(int64_t done, int64_t total)
{
    // No total yet gives 0%, and done past the total still shows 100%: 50 of 200 is 25, 250 of 200
    // is 100.
    if (total <= 0)
        return 0;
    return static_cast<int>(std::min<int64_t>(100, done * 100 / total));
}

}  // namespace

ProgressMeter::ProgressMeter(Clock::time_point start) : sampleTime_(start) {}

void ProgressMeter::Update(const ProgressSnapshot& snapshot, Clock::time_point now)
{
    // Each phase counts its own bytes, so its rate starts afresh.
    const int64_t moved = snapshot.bytesDone - snapshot.bytesKept;
    // A new phase, or fewer moved bytes than at the last sample, drops the rate, so SecondsLeft
    // has none until a later sample.
    if (snapshot.phase != current_.phase || moved < sampleBytes_) {
        current_ = snapshot;
        sampleTime_ = now;
        sampleBytes_ = moved;
        rate_ = 0;
        rateKnown_ = false;
        return;
    }
    current_ = snapshot;
    const auto elapsed = now - sampleTime_;
    // The counters still change, but the sample start stays, so the next update measures across
    // the whole gap.
    if (elapsed < kShortestSample)
        return;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    const double sample = static_cast<double>(moved - sampleBytes_) / seconds;
    // The weight of a sample grows with the time it covers, so that
    // irregular snapshots smooth the same as regular ones.
    const double weight = 1.0 - std::exp(-seconds / std::chrono::duration<double>(kSmoothing).count());
    // With kSmoothing of 3 s a 1 s sample weighs about 0.28: a rate of 1000 B/s meeting a sample
    // of 2000 B/s becomes about 1283 B/s. The first sample of a phase is taken whole.
    rate_ = rateKnown_ ? rate_ + weight * (sample - rate_) : sample;
    rateKnown_ = true;
    sampleTime_ = now;
    sampleBytes_ = moved;
}

std::optional<int64_t> ProgressMeter::SecondsLeft() const
{
    if (rate_ <= 0)
        return std::nullopt;
    // Bytes past the total count as none left; 1000 bytes at 300 B/s give ceil(3.33) = 4 seconds.
    const int64_t left = std::max<int64_t>(0, current_.bytesTotal - current_.bytesDone);
    return static_cast<int64_t>(std::ceil(static_cast<double>(left) / rate_));
}

std::string ProgressMeter::TerminalLine(int columns) const
{
    const ProgressSnapshot& s = current_;
    std::string line = "[" + s.phase + "] " + std::to_string(s.filesDone) + "/" + std::to_string(s.filesTotal) +
                       " files  " + Bytes(static_cast<double>(s.bytesDone)) + "/" +
                       Bytes(static_cast<double>(s.bytesTotal)) + " (" +
                       std::to_string(Percent(s.bytesDone, s.bytesTotal)) + "%)  " + Bytes(rate_) + "/s  ETA " +
                       Duration(SecondsLeft());
    if (columns <= 0)
        return s.file.empty() ? line : line + "  " + s.file;
    // The last column stays free: writing there makes some terminals wrap.
    const int room = columns - 1;
    const int used = DisplayWidth(line);
    // When the counters alone do not fit, they are cut and the file is left out.
    if (used >= room)
        return HeadWithin(line, room);
    // Two columns go to the spaces before the file: 80 columns and a 60-wide line leave 79 - 60 -
    // 2 = 17 for it.
    const int forFile = room - used - 2;
    if (s.file.empty() || forFile <= 0)
        return line;
    if (DisplayWidth(s.file) <= forFile)
        return line + "  " + s.file;
    // The end of a path says more than its start.
    if (forFile <= 3)
        return line;
    // The "..." takes three of those columns, so a long path keeps its last 14: 60 + 2 + 3 + 14 =
    // 79.
    return line + "  ..." + TailWithin(s.file, forFile - 3);
}

std::string ProgressMeter::PlainLine() const
{
    const ProgressSnapshot& s = current_;
    std::string line = s.phase + ": files " + std::to_string(s.filesDone) + "/" + std::to_string(s.filesTotal) +
                       ", bytes " + std::to_string(s.bytesDone) + "/" + std::to_string(s.bytesTotal) + " (" +
                       std::to_string(Percent(s.bytesDone, s.bytesTotal)) + "%), " + Bytes(rate_) + "/s, " +
                       Duration(SecondsLeft()) + " left";
    if (!s.file.empty())
        line += ", " + s.file;
    return line;
}

std::string ProgressMeter::JsonLine(const std::vector<std::pair<std::string, std::string>>& status) const
{
    const ProgressSnapshot& s = current_;
    std::string line = "{";
    for (const auto& [name, value] : status)
        line += JsonString(name) + ":" + value + ",";
    line += "\"phase\":" + JsonString(s.phase) + ",\"files_done\":" + std::to_string(s.filesDone) +
            ",\"files_total\":" + std::to_string(s.filesTotal) + ",\"bytes_done\":" + std::to_string(s.bytesDone) +
            ",\"bytes_total\":" + std::to_string(s.bytesTotal) +
            ",\"rate\":" + std::to_string(static_cast<int64_t>(std::llround(rate_))) + ",\"seconds_left\":" +
            (SecondsLeft() ? std::to_string(*SecondsLeft()) : "null") + ",\"file\":" + JsonString(s.file);
    for (const auto& [name, value] : s.counters)
        line += "," + JsonString(name) + ":" + std::to_string(value);
    return line + "}";
}

int ProgressMeter::DisplayWidth(const std::string& text)
{
    int width = 0;
    for (size_t at = 0; at < text.size();) {
        const auto [length, code] = CharacterAt(text, at);
        width += CharacterWidth(code);
        at += length;
    }
    return width;
}

std::string ProgressMeter::TailWithin(const std::string& text, int columns)
{
    const std::vector<size_t> starts = CharacterStarts(text);
    size_t from = text.size();
    int width = 0;
    // Walks back from the last character; the first one that overflows stops the walk, so a wide
    // last character in one column gives an empty string.
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        width += CharacterWidth(CharacterAt(text, *it).second);
        if (width > columns)
            break;
        from = *it;
    }
    return text.substr(from);
}

std::string ProgressMeter::HeadWithin(const std::string& text, int columns)
{
    size_t end = 0;
    int width = 0;
    for (size_t at = 0; at < text.size();) {
        const auto [length, code] = CharacterAt(text, at);
        width += CharacterWidth(code);
        // A character that would pass the limit is left out whole, never split.
        if (width > columns)
            break;
        at += length;
        end = at;
    }
    return text.substr(0, end);
}

std::string ProgressMeter::Bytes(double bytes)
{
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    // Stops at TiB, so larger sizes show as many TiB; 1536 gives "1.5 KiB", 512 gives "512 B".
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    return unit == 0 ? Printed("%.0f B", bytes) : Printed("%.1f %s", bytes, units[unit]);
}

std::string ProgressMeter::Duration(std::optional<int64_t> seconds)
{
    if (!seconds)
        return "--:--";
    const int64_t s = *seconds;
    // From an hour on, the hours are unpadded: 3725 gives "1:02:05", 65 gives "01:05".
    if (s >= 3600)
        return Printed("%lld:%02lld:%02lld", static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60),
                       static_cast<long long>(s % 60));
    return Printed("%02lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
}

std::string ProgressMeter::JsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (size_t at = 0; at < text.size();) {
        const size_t length = CharacterAt(text, at).first;
        const auto byte = static_cast<unsigned char>(text[at]);
        if (length == 1 && byte >= 0x80)
            quoted += "\\ufffd";  // not UTF-8: readers would refuse the line
        else if (byte == '"' || byte == '\\')
            quoted += std::string("\\") + text[at];
        else if (byte < 0x20 || byte == 0x7F)
            quoted += Printed("\\u%04x", byte);
        else
            quoted += text.substr(at, length);
        at += length;
    }
    return quoted + "\"";
}

}  // namespace zarntool
