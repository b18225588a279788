#pragma once

namespace zarntool {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
// Wrong arguments; kept apart from failures so scripts can tell the two apart.
inline constexpr int kExitUsage = 2;

// An exit status carries only 8 bits, so a result code that may be an HTTP
// status is folded into its own range: below 100 as it is, 4xx as 100 + xx,
// 500-554 as 200 + xx, anything else 255. The full code is always printed.
constexpr int ExitStatusForResult(int code)
{
    if (code > 0 && code < 100)
        return code;
    if (code >= 400 && code <= 499)
        return 100 + code - 400;
    if (code >= 500 && code <= 554)
        return 200 + code - 500;
    return 255;
}

}  // namespace zarntool
