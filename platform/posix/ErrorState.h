#pragma once

#include <cerrno>

namespace platform::detail {

void SetLastError(int code);

// Records errno as this thread's last error and passes `result` through.
template <class T>
T Fail(T result)
{
    SetLastError(errno);
    return result;
}

}  // namespace platform::detail
