/*
 * Reads --limit-rate from a command's arguments and hands the parsed bytes per second to the HTTP
 * transport. ParseRate accepts digits with an optional K or M suffix, TakeRateLimit removes every
 * occurrence, and ApplyRateLimit sets the limit only when one was given.
 */
#include "RateLimitOption.h"

#include <cctype>
#include <cstdio>
#include <limits>

#include "platform/HttpTransport.h"

namespace zarntool {

std::optional<uint64_t> ParseRate(const std::string& text)
{
    uint64_t value = 0;
    size_t at = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        // Stops before value * 10 + 9 could pass the uint64_t limit.
        if (value > (std::numeric_limits<uint64_t>::max() - 9) / 10)
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(text[at] - '0');
    }
    if (at == 0 || value == 0)
        return std::nullopt;
    uint64_t unit = 1;
    // Exactly one character may follow the digits, in either case: "512k" gives 524288, while
    // "10KB" and " 5" give nothing.
    if (at + 1 == text.size()) {
        const char suffix = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
        if (suffix == 'K')
            unit = 1024;
        else if (suffix == 'M')
            unit = 1024 * 1024;
        else
            return std::nullopt;
    } else if (at != text.size()) {
        return std::nullopt;
    }
    if (value > std::numeric_limits<uint64_t>::max() / unit)
        return std::nullopt;
    return value * unit;
}

bool TakeRateLimit(const char* command, std::vector<std::string>& arguments, std::optional<uint64_t>& rate)
{
    for (size_t i = 0; i < arguments.size();) {
        if (arguments[i] != "--limit-rate") {
            ++i;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            std::fprintf(stderr, "zarntool %s: --limit-rate needs a value\n", command);
            return false;
        }
        rate = ParseRate(arguments[i + 1]);
        if (!rate) {
            std::fprintf(stderr, "zarntool %s: --limit-rate needs BYTES[K|M] above 0, not \"%s\"\n", command,
                         arguments[i + 1].c_str());
            return false;
        }
        // Removes the option and its value and keeps i, so each later --limit-rate is read too and
        // the last one wins.
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                        arguments.begin() + static_cast<std::ptrdiff_t>(i + 2));
    }
    return true;
}

void ApplyRateLimit(const std::optional<uint64_t>& rate)
{
    if (rate)
        platform::http::SetReceiveRateLimit(*rate);
}

}  // namespace zarntool
