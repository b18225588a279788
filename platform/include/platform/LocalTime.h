#pragma once

#include <ctime>

namespace platform {

// `when` on the wall clock of the user's time zone. Thread-safe, unlike
// std::localtime. A time the system cannot convert gives the epoch's fields.
std::tm LocalTime(std::time_t when);

}  // namespace platform
