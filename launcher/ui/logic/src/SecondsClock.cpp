/*
 * Wall-clock seconds from std::time, widened to a signed 64-bit count.
 */
#include "uilogic/SecondsClock.h"

#include <ctime>

int64_t SystemSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}
