/*
 * Works out how long to wait before retrying a failed request. The pause grows exponentially from
 * a base up to a cap, and half of it is randomized. For 503 and 429 replies, the server's
 * Retry-After value can raise the wait, and RetryAfterSeconds finds that value in raw header text.
 */
#include "patch/RetryPause.h"

#include <algorithm>
#include <charconv>
#include <random>

namespace Vorn {
namespace {

bool SameLetters(std::string_view a, std::string_view b)
{
    // Lowercases ASCII letters only; all other bytes must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Drops a trailing CR so that CRLF header lines parse.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

// A negative base becomes zero and a cap below base is raised to base, so After can rely on cap_
// >= base_ >= 0.
RetryPause::RetryPause(std::chrono::milliseconds base, std::chrono::milliseconds cap)
    : base_(std::max(base, std::chrono::milliseconds(0))), cap_(std::max(cap, base_))
{
}

// With base 500 ms, cap 8000 ms and attempt 3, the pause doubles to 4000 ms, then becomes 2000 ms
// plus 0 to 2000 ms of jitter. For 404 and 410 it stays at base, and a zero base stays zero.
std::chrono::milliseconds RetryPause::After(int attempt, int32_t code, std::optional<int> retryAfterSeconds)
{
    int64_t pause = base_.count();
    // Waiting longer does not bring a missing file back.
    if (code != 404 && code != 410)
        for (int i = 0; i < attempt && pause < cap_.count(); ++i)
            pause *= 2;
    pause = std::min<int64_t>(pause, cap_.count());
    // Half fixed, half random: never much shorter than planned.
    pause = pause - pause / 2 + Jitter(pause / 2);
    // Retry-After only ever raises the pause, never above kRetryAfterCap; a zero or absent value
    // changes nothing.
    if ((code == 503 || code == 429) && retryAfterSeconds && *retryAfterSeconds > 0)
        pause = std::max<int64_t>(pause, std::min<int64_t>(int64_t{*retryAfterSeconds} * 1000, kRetryAfterCap.count()));
    return std::chrono::milliseconds(pause);
}

int64_t RetryPause::Jitter(int64_t bound)
{
    if (bound <= 0)
        return 0;
    // One generator per thread, seeded once, so threads never share generator state.
    thread_local std::minstd_rand random(std::random_device{}());
    return std::uniform_int_distribution<int64_t>(0, bound)(random);
}

// Only the first Retry-After line counts, with its name matched case-insensitively. A date, or any
// value that is not a whole non-negative int, gives nullopt without searching further.
std::optional<int> RetryAfterSeconds(std::string_view rawHeaders)
{
    while (!rawHeaders.empty()) {
        const size_t end = rawHeaders.find('\n');
        const std::string_view line = rawHeaders.substr(0, end);
        rawHeaders.remove_prefix(end == std::string_view::npos ? rawHeaders.size() : end + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !SameLetters(Trimmed(line.substr(0, colon)), "Retry-After"))
            continue;
        const std::string_view value = Trimmed(line.substr(colon + 1));
        int seconds = 0;
        const auto parsed = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (parsed.ec == std::errc() && parsed.ptr == value.data() + value.size() && seconds >= 0)
            return seconds;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace Vorn
