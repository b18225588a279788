#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// Prints Google Benchmark's usual table, then one line per pair of runs:
// ours against the peer, as a throughput ratio with the required minimum.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Pair {
        std::string ours;
        std::string peer;
        double required;
    };

    explicit RatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // True when every pair met its required ratio.
    bool AllMet() const { return allMet_; }

private:
    std::vector<Pair> pairs_;
    std::map<std::string, double> bytesPerSecond_;
    bool allMet_ = true;
};
