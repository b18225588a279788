#pragma once

#include <string>

namespace zarntool {

// "WinHTTP error 12029 (cannot connect)"; the name is left out for numbers
// the transport never reports.
std::string WinHttpErrorText(int code);

// The short name alone ("cannot connect"), or nothing for unknown numbers.
const char* WinHttpErrorName(int code);

}  // namespace zarntool
