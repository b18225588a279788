#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/HttpTransport.h"

namespace platform::http::detail {

// What a session's requests share: the mode, the proxy choice, the user
// agent, the trusted certificates and the pool of open connections.
class SessionCore {
public:
    SessionCore(Session::Mode mode, bool useSystemProxy);
    ~SessionCore();

    Session::Mode mode() const { return mode_; }
    bool useSystemProxy() const { return useSystemProxy_; }

    void SetUserAgent(std::string userAgent);
    std::string UserAgent() const;

    // Event thread only: joins `easy` to the session's connection pool.
    CURLSH* Share() const { return share_; }

    std::shared_ptr<const std::string> trustBundle() const { return trustBundle_; }

private:
    const Session::Mode mode_;
    const bool useSystemProxy_;
    mutable std::mutex lock_;
    std::string userAgent_ = "MIREV_HTTP";
    CURLSH* share_;
    std::shared_ptr<const std::string> trustBundle_;
};

}  // namespace platform::http::detail
