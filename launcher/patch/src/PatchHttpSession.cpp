/*
 * HttpSession owns one asynchronous transport session, opened at most once. HttpConnect keeps a
 * pointer to it after checking that a URL parses, so the session must outlive it. ConnectionFor
 * builds a new connection for each cracked URL.
 */
#include "patch/PatchHttpSession.h"

namespace Vorn {

bool HttpSession::Open()
{
    // A second Open fails and keeps the existing session.
    if (session_)
        return false;
    session_ = std::make_unique<platform::http::Session>(platform::http::Session::Mode::Asynchronous, true);
    return true;
}

bool HttpConnect::Connect(const HttpSession& session, const std::string& url)
{
    // The URL is only checked for parsing, not stored; each ConnectionFor uses the host and port
    // of its own URL.
    if (!session.IsOpen() || !platform::CrackUrl(url))
        return false;
    session_ = &session;
    return true;
}

std::unique_ptr<platform::http::Connection> HttpConnect::ConnectionFor(const platform::UrlParts& url) const
{
    if (!session_)
        return nullptr;
    return std::make_unique<platform::http::Connection>(session_->Transport(), url.secure(), url.host, url.port);
}

}  // namespace Vorn
