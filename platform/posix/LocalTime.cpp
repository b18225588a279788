/*
 * Converts to local calendar time with localtime_r; a failed conversion gives a zeroed tm.
 */
#include "platform/LocalTime.h"

namespace platform {

std::tm LocalTime(std::time_t when)
{
    std::tm local{};
    if (!::localtime_r(&when, &local))
        local = std::tm{};
    return local;
}

}  // namespace platform
