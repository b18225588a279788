/*
 * Wraps a platform HTTP session, which is asynchronous only for kAsynchronous and uses the system
 * proxy unless told to ignore it.
 */
#include "http/HttpSession.h"

namespace Mirev::Http {

HttpSession::HttpSession(int mode, bool ignoreSystemProxy)
    : mode_(mode),
      session_(mode == kAsynchronous ? platform::http::Session::Mode::Asynchronous
                                     : platform::http::Session::Mode::Synchronous,
               !ignoreSystemProxy)
{
}

void HttpSession::SetUserAgent(const std::string& userAgent)
{
    session_.SetUserAgent(userAgent);
}

}  // namespace Mirev::Http
