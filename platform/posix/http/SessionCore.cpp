#include "SessionCore.h"

#include "TransportRuntime.h"
#include "TrustStore.h"

namespace platform::http::detail {

SessionCore::SessionCore(Session::Mode mode, bool useSystemProxy)
    : mode_(mode), useSystemProxy_(useSystemProxy), share_(nullptr), trustBundle_(ExtraTrustBundle())
{
    TransportRuntime::Instance();  // curl is initialised before the first handle
    share_ = curl_share_init();
    // Every curl call runs on the event thread, so the share needs no locks.
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

SessionCore::~SessionCore()
{
    // The last request of the session is gone; its connections close on the
    // event thread, which may still be finishing with them.
    CURLSH* share = share_;
    TransportRuntime::Instance().Post([share] { curl_share_cleanup(share); });
}

void SessionCore::SetUserAgent(std::string userAgent)
{
    std::lock_guard guard(lock_);
    userAgent_ = std::move(userAgent);
}

std::string SessionCore::UserAgent() const
{
    std::lock_guard guard(lock_);
    return userAgent_;
}

}  // namespace platform::http::detail
