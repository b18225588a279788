#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Vorn {

// How long a download worker waits before it fetches a file again: growing
// from the base with each failed attempt, up to the cap, with jitter so that
// the workers of many players do not come back at the same moment. An
// answer that cannot change by waiting (404, 410) is retried after the base
// pause only; a 503 or 429 that names a delay in Retry-After waits at least
// that long (up to kRetryAfterCap). Thread-safe.
class RetryPause {
public:
    static constexpr std::chrono::milliseconds kDefaultBase{250};
    static constexpr std::chrono::milliseconds kDefaultCap{4000};
    static constexpr std::chrono::milliseconds kRetryAfterCap{60000};

    explicit RetryPause(std::chrono::milliseconds base = kDefaultBase, std::chrono::milliseconds cap = kDefaultCap);
    virtual ~RetryPause() = default;

    // The pause after attempt `attempt` (0 for the first) failed with `code`;
    // `retryAfterSeconds` is the server's Retry-After, if it sent one.
    virtual std::chrono::milliseconds After(int attempt, int32_t code, std::optional<int> retryAfterSeconds);

protected:
    // A number from 0 to `bound`, evenly spread.
    virtual int64_t Jitter(int64_t bound);

private:
    std::chrono::milliseconds base_;
    std::chrono::milliseconds cap_;
};

// The delay in seconds of a Retry-After header among `rawHeaders` (status
// line and header lines, CR LF ended); nothing without one, or for the
// date form.
std::optional<int> RetryAfterSeconds(std::string_view rawHeaders);

}  // namespace Vorn
