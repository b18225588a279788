/*
 * Fills a printf-like format with integers. FormatNumbers walks the format and copies plain text,
 * turning %% into %. For each %d or %i it reads the -, 0, space and + flags and a width into a
 * Conversion, and Formatted writes the next value. Any other conversion, and any one met after the
 * values have run out, is copied as text.
 */
#include "patchuilogic/NumberFormat.h"

#include <algorithm>
#include <cstddef>

namespace {

// Texts go into buffers of 128 characters; no field needs to be wider.
constexpr size_t kWidestField = 128;

struct Conversion {
    bool left = false;
    bool zeros = false;
    bool space = false;
    bool plus = false;
    size_t width = 0;
};

std::string Formatted(int64_t value, const Conversion& c)
{
    const bool negative = value < 0;
    // Through unsigned arithmetic so that the smallest value keeps its digits.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);

    // A minus sign wins over +, and + wins over space; for example, flags "+ " on 5 give +5.
    std::string sign = negative ? "-" : c.plus ? "+" : c.space ? " " : "";
    const size_t length = sign.size() + digits.size();
    // The width counts the sign and the digits; for example, %05d on -42 gives -0042, and a value
    // wider than the width is never cut.
    const size_t padding = c.width > length ? c.width - length : 0;
    if (c.left)
        return sign + digits + std::string(padding, ' ');
    // Left alignment wins over zero padding, since it is tested first.
    if (c.zeros)
        return sign + std::string(padding, '0') + digits;
    return std::string(padding, ' ') + sign + digits;
}

}  // namespace

std::string FormatNumbers(std::string_view format, std::initializer_list<int64_t> values)
{
    std::string out;
    auto next = values.begin();
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        Conversion c;
        size_t at = i + 1;
        for (; at < format.size(); ++at) {
            const char flag = format[at];
            if (flag == '-')
                c.left = true;
            else if (flag == '0')
                c.zeros = true;
            else if (flag == ' ')
                c.space = true;
            else if (flag == '+')
                c.plus = true;
            else
                break;
        }
        for (; at < format.size() && format[at] >= '0' && format[at] <= '9'; ++at)
            c.width = std::min(c.width * 10 + static_cast<size_t>(format[at] - '0'), kWidestField);
        // No precision or length modifier is read, so %ld or %.2d stops here and is treated as
        // plain text.
        const bool integer = at < format.size() && (format[at] == 'd' || format[at] == 'i');
        if (!integer || next == values.end()) {
            // Only the % is copied, and scanning resumes right after it, so the flags and width
            // that follow also come out as text.
            out += format[i++];
            continue;
        }
        out += Formatted(*next++, c);
        i = at + 1;
    }
    return out;
}
