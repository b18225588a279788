#pragma once

#include <curl/curl.h>

namespace platform::http::detail {

// The WinHTTP error number for a failed curl transfer.
int WinHttpErrorFromCurl(CURLcode code);

}  // namespace platform::http::detail
