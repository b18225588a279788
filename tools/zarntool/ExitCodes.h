#pragma once

namespace zarntool {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
// Wrong arguments; kept apart from failures so scripts can tell the two apart.
inline constexpr int kExitUsage = 2;

}  // namespace zarntool
