#include "ProgressReporter.h"

#include "platform/Console.h"

namespace zarntool {

ProgressStyle ChooseProgressStyle(bool json, bool quiet)
{
    if (json)
        return ProgressStyle::Json;
    if (quiet)
        return ProgressStyle::Quiet;
    return platform::IsTerminal(platform::ConsoleStream::Output) ? ProgressStyle::Terminal : ProgressStyle::Plain;
}

ProgressReporter::ProgressReporter(ProgressStyle style, std::FILE* output, Clock::time_point start)
    : style_(style), output_(output), meter_(start)
{
}

ProgressReporter::Clock::duration ProgressReporter::Period() const
{
    switch (style_) {
    case ProgressStyle::Terminal:
        return std::chrono::milliseconds(250);
    case ProgressStyle::Plain:
        return std::chrono::seconds(5);
    case ProgressStyle::Json:
        return std::chrono::seconds(1);
    case ProgressStyle::Quiet:
        break;
    }
    return Clock::duration::zero();
}

void ProgressReporter::Report(const ProgressSnapshot& snapshot, Clock::time_point now)
{
    meter_.Update(snapshot, now);
    Write(false);
}

void ProgressReporter::Finish(const ProgressSnapshot& snapshot, Clock::time_point now,
                              const std::vector<std::pair<std::string, std::string>>& status)
{
    meter_.Update(snapshot, now);
    if (style_ == ProgressStyle::Json) {
        std::fprintf(output_, "%s\n", meter_.JsonLine(status).c_str());
        std::fflush(output_);
        return;
    }
    Write(true);
}

void ProgressReporter::Write(bool last)
{
    switch (style_) {
    case ProgressStyle::Terminal: {
        // Back to the line's start, the new text, and away with what is left
        // of a longer one; the width is read each time, as windows resize.
        const int columns = platform::TerminalColumns(platform::ConsoleStream::Output);
        std::fprintf(output_, "\r%s\x1b[K", meter_.TerminalLine(columns).c_str());
        if (last)
            std::fputc('\n', output_);
        break;
    }
    case ProgressStyle::Plain:
        std::fprintf(output_, "%s\n", meter_.PlainLine().c_str());
        break;
    case ProgressStyle::Json:
        std::fprintf(output_, "%s\n", meter_.JsonLine().c_str());
        break;
    case ProgressStyle::Quiet:
        return;
    }
    std::fflush(output_);
}

}  // namespace zarntool
