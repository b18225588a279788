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
    // Throughput: ours / peer bytes per second. Time: peer / ours per iteration.
    // Either way a ratio above 1 means we are faster.
    enum class Measure { Throughput, Time };
    struct Pair {
        std::string ours;
        std::string peer;
        double required;
        Measure measure = Measure::Throughput;
    };

    explicit RatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // True when every pair met its required ratio.
    bool AllMet() const { return allMet_; }

private:
    std::vector<Pair> pairs_;
    std::map<std::string, double> bytesPerSecond_;
    std::map<std::string, double> timePerIteration_;
    bool allMet_ = true;
};
