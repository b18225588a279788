// The progress texts with a clock of the test's own: rate smoothing, time
// left, fitting into a terminal, JSON that readers accept.

#include <gtest/gtest.h>

#include "ProgressMeter.h"

using zarntool::ProgressMeter;
using zarntool::ProgressSnapshot;
using namespace std::chrono_literals;

namespace {

constexpr int64_t kMiB = 1 << 20;

ProgressSnapshot Download(int64_t bytesDone, int64_t bytesTotal = 1000 * kMiB, std::string file = "data/a.pak")
{
    return {"download", 1, 10, bytesDone, bytesTotal, std::move(file), {}};
}

struct MeterRun {
    ProgressMeter::Clock::time_point now{};
    ProgressMeter meter{now};

    void At(std::chrono::milliseconds later, const ProgressSnapshot& snapshot)
    {
        now += later;
        meter.Update(snapshot, now);
    }
};

}  // namespace

TEST(ProgressMeter, RateFollowsAChangeSmoothlyAndGivesTheTimeLeft)
{
    MeterRun run;
    run.At(0ms, Download(0));
    EXPECT_EQ(run.meter.Rate(), 0);
    EXPECT_FALSE(run.meter.SecondsLeft()) << "no rate, no estimate";

    // 10 MiB/s steadily: the first sample sets the rate outright.
    int64_t done = 0;
    for (int i = 0; i < 5; ++i)
        run.At(1000ms, Download(done += 10 * kMiB));
    EXPECT_NEAR(run.meter.Rate(), 10.0 * kMiB, 1.0);
    ASSERT_TRUE(run.meter.SecondsLeft());
    EXPECT_EQ(*run.meter.SecondsLeft(), 95) << "950 MiB left at 10 MiB/s";

    // The line drops to 2 MiB/s: one second later the rate has moved part of
    // the way only, and after many seconds it has arrived.
    run.At(1000ms, Download(done += 2 * kMiB));
    EXPECT_GT(run.meter.Rate(), 6.0 * kMiB);
    EXPECT_LT(run.meter.Rate(), 9.0 * kMiB);
    for (int i = 0; i < 30; ++i)
        run.At(1000ms, Download(done += 2 * kMiB));
    EXPECT_NEAR(run.meter.Rate(), 2.0 * kMiB, 0.01 * kMiB);
}

TEST(ProgressMeter, IrregularAndCloseSnapshotsSmoothLikeRegularOnes)
{
    // The same 4 MiB/s in one-second and in uneven steps, with bursts of
    // snapshots a few milliseconds apart (the engine's stage changes).
    MeterRun regular, uneven;
    regular.At(0ms, Download(0));
    uneven.At(0ms, Download(0));
    for (int i = 1; i <= 12; ++i)
        regular.At(1000ms, Download(i * 4 * kMiB));
    const std::chrono::milliseconds steps[] = {300ms, 5ms, 1700ms, 5ms, 990ms, 3000ms, 2000ms, 4000ms};
    int64_t elapsedMs = 0;
    for (const auto step : steps) {
        elapsedMs += step.count();
        uneven.At(step, Download(elapsedMs * 4 * kMiB / 1000));
    }
    EXPECT_NEAR(regular.meter.Rate(), 4.0 * kMiB, 1.0);
    EXPECT_NEAR(uneven.meter.Rate(), 4.0 * kMiB, 0.001 * kMiB);
}

TEST(ProgressMeter, ANewPhaseStartsItsRateAfresh)
{
    MeterRun run;
    run.At(0ms, {"check", 0, 10, 0, 100 * kMiB, "", {}});
    run.At(1000ms, {"check", 5, 10, 90 * kMiB, 100 * kMiB, "", {}});
    EXPECT_GT(run.meter.Rate(), 0);
    run.At(10ms, Download(90 * kMiB, 100 * kMiB));
    EXPECT_EQ(run.meter.Rate(), 0) << "checking speed is no download speed";
    run.At(2000ms, Download(92 * kMiB, 100 * kMiB));
    EXPECT_NEAR(run.meter.Rate(), 1.0 * kMiB, 1.0);
    EXPECT_EQ(run.meter.SecondsLeft(), 8);
}

TEST(ProgressMeter, TerminalLineFitsTheWidthAndCutsNamesBetweenCharacters)
{
    // "ゲーム" is three wide characters of three bytes each.
    const std::string japanese = "data/ゲーム/ステージ/背景.pak";
    MeterRun run;
    run.At(0ms, Download(0, 1000 * kMiB, japanese));
    run.At(1000ms, Download(10 * kMiB, 1000 * kMiB, japanese));
    const std::string whole = run.meter.TerminalLine(0);
    EXPECT_NE(whole.find("[download] 1/10 files"), std::string::npos) << whole;
    EXPECT_NE(whole.find("10.0 MiB/1000.0 MiB (1%)"), std::string::npos) << whole;
    EXPECT_NE(whole.find("10.0 MiB/s"), std::string::npos) << whole;
    EXPECT_NE(whole.find("ETA 01:39"), std::string::npos) << whole;
    EXPECT_NE(whole.find(japanese), std::string::npos) << whole;

    const int full = ProgressMeter::DisplayWidth(whole);
    for (int columns = 10; columns <= full + 2; ++columns) {
        const std::string line = run.meter.TerminalLine(columns);
        EXPECT_LT(ProgressMeter::DisplayWidth(line), columns) << columns << ": " << line;
        // Whatever was cut, what is left is whole characters.
        EXPECT_EQ(ProgressMeter::JsonString(line).find("\\ufffd"), std::string::npos) << columns << ": " << line;
    }
    // With room for part of the name, its end shows.
    const std::string part = run.meter.TerminalLine(full - 5);
    EXPECT_NE(part.find("  ...ム/ステージ/背景.pak"), std::string::npos) << part;
    EXPECT_EQ(run.meter.TerminalLine(full + 1), whole) << "exactly enough room";
}

TEST(ProgressMeter, CutsAndWidthsOfUtf8Text)
{
    const struct {
        std::string text;
        int columns;
        std::string head, tail;
        int width;
    } cases[] = {
        {"abcdef", 4, "abcd", "cdef", 6},
        {"背景.pak", 3, "背", "pak", 8},
        {"背景.pak", 5, "背景.", ".pak", 8},
        {"é-é", 2, "é-", "-é", 3},
        {"背景", 1, "", "", 4},
        {"a\xff" "b", 2, "a\xff", "\xff" "b", 3},  // a stray byte stays one column
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgressMeter::HeadWithin(c.text, c.columns), c.head) << c.text << " " << c.columns;
        EXPECT_EQ(ProgressMeter::TailWithin(c.text, c.columns), c.tail) << c.text << " " << c.columns;
        EXPECT_EQ(ProgressMeter::DisplayWidth(c.text), c.width) << c.text;
    }
}

TEST(ProgressMeter, JsonLineHoldsTheCountersAndEscapesNames)
{
    MeterRun run;
    ProgressSnapshot snapshot = Download(5, 10, "a\"b\\c\n\x01" "背景\xff");
    snapshot.counters = {{"good", 3}};
    run.At(0ms, snapshot);
    EXPECT_EQ(run.meter.JsonLine({{"status", "\"succeeded\""}}),
              "{\"status\":\"succeeded\",\"phase\":\"download\",\"files_done\":1,\"files_total\":10,"
              "\"bytes_done\":5,\"bytes_total\":10,\"rate\":0,\"seconds_left\":null,"
              "\"file\":\"a\\\"b\\\\c\\u000a\\u0001背景\\ufffd\",\"good\":3}");
}

TEST(ProgressMeter, DurationsAndSizes)
{
    EXPECT_EQ(ProgressMeter::Duration(std::nullopt), "--:--");
    EXPECT_EQ(ProgressMeter::Duration(65), "01:05");
    EXPECT_EQ(ProgressMeter::Duration(3723), "1:02:03");
    EXPECT_EQ(ProgressMeter::Bytes(512), "512 B");
    EXPECT_EQ(ProgressMeter::Bytes(1536), "1.5 KiB");
    EXPECT_EQ(ProgressMeter::Bytes(3.0 * kMiB * 1024), "3.0 GiB");
}

// A resumed part counts as done at once but was not received: the line shows
// it, the rate and the time left do not take it for speed.
TEST(ProgressMeter, AResumedPartIsDoneButNoPartOfTheRate)
{
    MeterRun run;
    run.At(0ms, Download(0, 100 * kMiB));
    ProgressSnapshot resumed = Download(61 * kMiB, 100 * kMiB);
    resumed.bytesKept = 60 * kMiB;
    run.At(1000ms, resumed);
    EXPECT_NEAR(run.meter.Rate(), 1.0 * kMiB, 1.0);
    EXPECT_EQ(run.meter.Current().bytesDone, 61 * kMiB);
    EXPECT_EQ(run.meter.SecondsLeft(), 39);
}
