#include "platform/Error.h"

#include <cstring>

#include "ErrorState.h"

namespace platform {
namespace {
thread_local int t_lastError = 0;
}

int LastError()
{
    return t_lastError;
}

std::string ErrorText(int code)
{
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return text;
}

namespace detail {
void SetLastError(int code)
{
    t_lastError = code;
}
}  // namespace detail

}  // namespace platform
