/*
 * Implements the public Session, Connection and Request handles as thin fronts over shared
 * SessionCore and RequestCore objects. A Connection only records the session core, the security
 * flag, the host and the port. Each Request builds its URL from these and owns a RequestCore,
 * which does the work on the transport's event thread. Every call forwards a step to the core. In
 * a synchronous session the call then blocks in Await until the matching notification arrives; an
 * asynchronous session returns at once and learns the outcome through the callback. The receive
 * rate limit is kept by the TransportRuntime singleton.
 */
#include "platform/HttpTransport.h"

#include "../ErrorState.h"
#include "RequestCore.h"
#include "SessionCore.h"
#include "TransportRuntime.h"
#include "platform/HttpErrors.h"

namespace platform::http {
namespace {

std::string BuildUrl(bool secure, const std::string& host, uint16_t port, const std::string& path)
{
    std::string url = secure ? "https://" : "http://";
    const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
    url += ipv6 ? "[" + host + "]" : host;
    url += ":" + std::to_string(port);
    url += path.empty() || path.front() != '/' ? "/" + path : path;
    return url;
}

// In a synchronous session: waits for the answer and turns a request error
// into false with the error number as the thread's last error.
bool Await(detail::RequestCore& core, Event expected, uint64_t* bytes)
{
    const Notification answer = core.WaitForAnswer();
    if (answer.event == expected) {
        if (bytes)
            *bytes = answer.bytes;
        return true;
    }
    // Any other event, such as HandleClosing after a concurrent Close, is reported as an incorrect
    // handle state.
    platform::detail::SetLastError(answer.event == Event::RequestError ? answer.error : kErrorIncorrectHandleState);
    return false;
}

}  // namespace

void SetReceiveRateLimit(uint64_t bytesPerSecond)
{
    detail::TransportRuntime::Instance().SetRateLimit(bytesPerSecond);
}

uint64_t ReceiveRateLimit()
{
    return detail::TransportRuntime::Instance().RateLimit();
}

Session::Session(Mode mode, bool useSystemProxy)
    : core_(std::make_shared<detail::SessionCore>(mode, useSystemProxy))
{
}

Session::~Session() = default;

Session::Mode Session::GetMode() const
{
    return core_->mode();
}

void Session::SetUserAgent(const std::string& userAgent)
{
    core_->SetUserAgent(userAgent);
}

Connection::Connection(const Session& session, bool secure, std::string host, uint16_t port)
    : session_(session.core_), secure_(secure), host_(std::move(host)), port_(port)
{
}

Request::Request(const Connection& connection, std::string method, std::string pathAndQuery)
    : core_(std::make_shared<detail::RequestCore>(
          connection.session_,
          BuildUrl(connection.IsSecure(), connection.Host(), connection.Port(), pathAndQuery), std::move(method)))
{
}

Request::~Request()
{
    // RequestClose posts at most one close, so an earlier explicit Close does not cause a second
    // one.
    Close();
}

void Request::SetCallback(Callback callback)
{
    core_->SetCallback(std::move(callback));
}

void Request::SetTimeouts(const Timeouts& timeouts)
{
    core_->SetTimeouts(timeouts);
}

void Request::AddHeaders(const std::string& lines)
{
    core_->AddHeaders(lines);
}

void Request::SetBodyLimit(uint64_t maxBytes)
{
    core_->SetBodyLimit(maxBytes);
}

bool Request::Send(const std::string& body)
{
    if (!core_->StartSend(body))
        return false;
    // In an asynchronous session, true only means the step was queued.
    return !core_->IsSynchronous() || Await(*core_, Event::SendRequestComplete, nullptr);
}

bool Request::ReceiveResponse()
{
    if (!core_->RequestHeaders())
        return false;
    return !core_->IsSynchronous() || Await(*core_, Event::HeadersAvailable, nullptr);
}

bool Request::QueryDataAvailable(uint64_t* available)
{
    if (!core_->RequestData())
        return false;
    return !core_->IsSynchronous() || Await(*core_, Event::DataAvailable, available);
}

bool Request::ReadData(void* buffer, uint64_t length, uint64_t* read)
{
    if (!core_->RequestRead(buffer, length))
        return false;
    return !core_->IsSynchronous() || Await(*core_, Event::ReadComplete, read);
}

int Request::StatusCode() const
{
    return core_->StatusCode();
}

std::optional<uint64_t> Request::ContentLength() const
{
    return core_->ContentLength();
}

std::string Request::RawHeaders() const
{
    return core_->RawHeaders();
}

void Request::Close()
{
    core_->RequestClose();
}

}  // namespace platform::http
