/*
 * Estimates the time left for a download. AddDone adds fetched bytes. AddKept takes bytes already
 * on disk off the total, which shortens the estimate without raising the rate. Each Text call in a
 * new clock second stores the mean rate since Start in a ring of kSamples. Once the ring is full,
 * Text divides the bytes left by the ring's average and smooths the result against the last
 * estimate. It then formats hours, minutes and seconds into a table text cut to kTextLimit
 * characters.
 */
#include "patchuilogic/RemainingTimeEstimator.h"

#include <chrono>
#include <numeric>

#include "host/TextTable.h"
#include "patchuilogic/NumberFormat.h"

namespace {

int64_t SystemSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// At most `limit` characters of UTF-8 text, never cutting one in half.
std::string CutCharacters(const std::string& text, size_t limit)
{
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        // Only lead bytes are counted. The text is cut just before the lead byte that would be
        // character number limit + 1, so a multi-byte character is never split.
        if (!continuation && characters++ == limit)
            return text.substr(0, i);
    }
    return text;
}

}  // namespace

RemainingTimeEstimator::RemainingTimeEstimator(int textNumber, Clock clock)
    : textNumber_(textNumber), clock_(clock ? std::move(clock) : Clock(SystemSeconds))
{
}

void RemainingTimeEstimator::Start(int64_t totalBytes)
{
    started_ = true;
    totalBytes_ = totalBytes;
    doneBytes_ = 0;
    startTime_ = lastUpdate_ = clock_();
    rates_.fill(0);
    samples_ = 0;
    estimate_ = -1;
}

void RemainingTimeEstimator::AddDone(int64_t bytes)
{
    doneBytes_ += bytes;
}

void RemainingTimeEstimator::AddKept(int64_t bytes)
{
    totalBytes_ -= bytes;
}

int64_t RemainingTimeEstimator::Smooth(int64_t previous, int64_t fresh)
{
    if (previous < 0)
        return fresh;
    if (fresh <= 0)
        return previous;
    const double change = static_cast<double>(previous - fresh) / static_cast<double>(fresh);
    // A big jump is believed at once near the end, and eased in otherwise.
    if (change > 0.5 || change < -0.5)
        return previous < 31 ? fresh : (fresh + 3 * previous) / 4;
    // A small drop counts the shown time down by one second.
    if (change > 0)
        return previous - 1;
    return previous;
}

std::optional<std::string> RemainingTimeEstimator::Text()
{
    if (!started_)
        return std::nullopt;
    const int64_t now = clock_();
    // At most one sample is taken per clock second; further calls in the same second return
    // nothing.
    if (now <= lastUpdate_)
        return std::nullopt;
    lastUpdate_ = now;

    // This is the mean rate since Start, not the rate over the last interval.
    const int64_t rate = doneBytes_ / (now - startTime_);
    if (rate <= 0)
        return std::nullopt;
    rates_[static_cast<size_t>(samples_ % kSamples)] = rate;
    // The first kSamples - 1 samples only fill the ring and show no text.
    if (++samples_ < kSamples)
        return std::nullopt;
    const int64_t average = std::accumulate(rates_.begin(), rates_.end(), int64_t{0}) / kSamples;
    if (average <= 0)
        return std::nullopt;

    estimate_ = Smooth(estimate_, (totalBytes_ - doneBytes_) / average);
    const std::string text =
        FormatNumbers(Texts().Text(textNumber_), {estimate_ / 3600, estimate_ / 60 % 60, estimate_ % 60});
    return CutCharacters(text, kTextLimit);
}
