/*
 * Records each run's adjusted real time and its bytes_per_second counter, keyed by run name, as
 * the runs are reported. After the usual console output, it prints one ratio line per pair and
 * clears allMet_ if any pair misses its minimum. A name that was never reported reads as 0, which
 * makes that ratio 0.
 */
#include "RatioReporter.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        timePerIteration_[run.benchmark_name()] = run.GetAdjustedRealTime();
        auto it = run.counters.find("bytes_per_second");
        if (it != run.counters.end())
            bytesPerSecond_[run.benchmark_name()] = it->second.value;
    }
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::printf("\n%-28s %-28s %8s %9s\n", "ours", "peer", "ratio", "required");
    for (const Pair& pair : pairs_) {
        double ratio = 0;
        if (pair.measure == Measure::Throughput) {
            const double ours = bytesPerSecond_[pair.ours], peer = bytesPerSecond_[pair.peer];
            // A zero divisor yields a ratio of 0, which fails the pair. For example, 900 against
            // 1000 MB/s gives 0.9.
            ratio = peer > 0 ? ours / peer : 0;
        } else {
            const double ours = timePerIteration_[pair.ours], peer = timePerIteration_[pair.peer];
            ratio = ours > 0 ? peer / ours : 0;
        }
        const bool met = ratio >= pair.required;
        allMet_ = allMet_ && met;
        std::printf("%-28s %-28s %8.3f %8.2f%s\n", pair.ours.c_str(), pair.peer.c_str(), ratio, pair.required,
                    met ? "" : "  BELOW");
    }
}
