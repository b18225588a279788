#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/HttpTransport.h"
#include "platform/Url.h"

namespace Vorn {

// The engine's transport session: asynchronous, with the desktop's proxy
// settings, its connections reused by every transfer of a run.
class HttpSession {
public:
    // False when already open.
    bool Open();
    bool IsOpen() const { return session_ != nullptr; }
    const platform::http::Session& Transport() const { return *session_; }

private:
    std::unique_ptr<platform::http::Session> session_;
};

// The server of a run on a session. Transfers to any URL go through it; one
// whose host differs from the connected one gets a connection of its own on
// the same session.
class HttpConnect {
public:
    // False when the URL cannot be split or the session is not open.
    bool Connect(const HttpSession& session, const std::string& url);
    bool IsConnected() const { return session_ != nullptr; }

    // A connection for `url`'s server; nothing when the URL cannot be split.
    std::unique_ptr<platform::http::Connection> ConnectionFor(const platform::UrlParts& url) const;

private:
    const HttpSession* session_ = nullptr;
};

}  // namespace Vorn
