#pragma once

#include <cstdint>
#include <functional>

// Seconds of the system clock (since 1970); tests give their own.
using SecondsClock = std::function<int64_t()>;

int64_t SystemSeconds();
