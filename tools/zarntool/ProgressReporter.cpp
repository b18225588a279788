/*
 * Picks one progress style from the switches and the stream, then writes snapshots in that style.
 * Report feeds the meter and redraws or appends a line, while Finish or Stop writes the closing
 * output. drawn_ tracks whether a redrawn terminal line is still open, so that closing output
 * starts on a fresh line.
 */
#include "ProgressReporter.h"

namespace zarntool {

bool TakeProgressOptions(const char* command, std::vector<std::string>& arguments, bool eventsAllowed,
                         TransferOptions& options)
{
    int given = 0;
    for (size_t i = 0; i < arguments.size();) {
        const std::string& argument = arguments[i];
        bool* option = argument == "--json"                     ? &options.json
                       : argument == "--quiet"                  ? &options.quiet
                       : argument == "--events" && eventsAllowed ? &options.events
                                                                 : nullptr;
        if (!option) {
            ++i;
            continue;
        }
        // Only an option not yet set counts, so a repeat is allowed: "--json --json" gives 1,
        // "--json --quiet" gives 2.
        given += *option ? 0 : 1;
        *option = true;
        // i stays, as the erase moves the next argument into place; a --events that is not allowed
        // stays among the arguments.
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (given > 1) {
        std::fprintf(stderr, "zarntool %s: %s exclude each other\n", command,
                     eventsAllowed ? "--json, --quiet and --events" : "--json and --quiet");
        return false;
    }
    return true;
}

ProgressStyle ChooseProgressStyle(const TransferOptions& options, platform::ConsoleStream stream)
{
    // JSON wins over the others; events are printed as lines of their own instead, so they leave
    // the progress quiet.
    if (options.json)
        return ProgressStyle::Json;
    if (options.quiet || options.events)
        return ProgressStyle::Quiet;
    return platform::IsTerminal(stream) ? ProgressStyle::Terminal : ProgressStyle::Plain;
}

ProgressReporter::ProgressReporter(const TransferOptions& options, platform::ConsoleStream stream,
                                   Clock::time_point start)
    : style_(ChooseProgressStyle(options, stream)),
      stream_(stream),
      output_(stream == platform::ConsoleStream::Output ? stdout : stderr),
      meter_(start)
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
    // Zero leaves ProgressLoop with no report time, so Quiet never reports before the end.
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
    // JSON's last object is the one Stop writes, with the status fields in front.
    if (style_ == ProgressStyle::Json) {
        Stop(snapshot, now, status);
        return;
    }
    meter_.Update(snapshot, now);
    Write(true);
}

void ProgressReporter::Stop(const ProgressSnapshot& snapshot, Clock::time_point now,
                            const std::vector<std::pair<std::string, std::string>>& status)
{
    meter_.Update(snapshot, now);
    if (style_ == ProgressStyle::Json)
        std::fprintf(output_, "%s\n", meter_.JsonLine(status).c_str());
    else if (style_ == ProgressStyle::Terminal && drawn_)
        std::fputc('\n', output_);
    // A plain log gets no extra line here and Quiet nothing; clearing the flag keeps a line from
    // being ended twice.
    drawn_ = false;
    std::fflush(output_);
}

void ProgressReporter::Write(bool last)
{
    switch (style_) {
    case ProgressStyle::Terminal: {
        // Back to the line's start, the new text, and away with what is left
        // of a longer one; the width is read each time, as windows resize.
        const int columns = platform::TerminalColumns(stream_);
        std::fprintf(output_, "\r%s\x1b[K", meter_.TerminalLine(columns).c_str());
        // A last line is ended at once and leaves nothing drawn, so a later Stop adds no second
        // newline.
        drawn_ = !last;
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
        // Quiet writes nothing, so there is nothing to flush.
        return;
    }
    std::fflush(output_);
}

}  // namespace zarntool
