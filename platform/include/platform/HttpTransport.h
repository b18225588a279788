#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::http {

// An asynchronous HTTP client in the shape of WinHTTP: a session holds the
// proxy choice, the user agent and a pool of connections; a connection names
// one server; a request runs one exchange and reports each step through a
// callback:
//
//   Send            -> SendRequestComplete
//   ReceiveResponse -> HeadersAvailable      (status, length, headers readable)
//   QueryDataAvailable -> DataAvailable n    (n == 0: the body has ended)
//   ReadData        -> ReadComplete m
//   any step        -> RequestError (WinHTTP error number, see HttpErrors.h)
//   Close           -> HandleClosing, always exactly once and always last
//
// Threads: one event thread drives every transfer of the process, and a small
// pool of callback threads delivers the notifications: one at a time per
// request, in order, never on the thread that called the method. Both belong
// to the transport and stop when the process exits. Callbacks may call the
// request's own methods (the usual way to take the next step) but must not
// wait for its later notifications.
//
// In a synchronous session there is no callback: every step blocks the
// calling thread until it completes, and a failed step returns false with
// platform::LastError() set to the WinHTTP error number.

// A time-out of 0 means none, as in WinHTTP.
struct Timeouts {
    int resolveMs = 5000;
    int connectMs = 5000;
    int sendMs = 30000;
    // A progress time-out: the exchange ends with kErrorTimeout when fewer
    // than kMinimumProgressBytes arrive within this period, so a server that
    // drips a byte now and then cannot hold a transfer open for ever.
    int receiveMs = 30000;
    // The whole exchange, from Send to the last byte.
    int totalMs = 0;
};

inline constexpr uint64_t kMinimumProgressBytes = 1024;

enum class Event {
    SendRequestComplete,
    HeadersAvailable,
    DataAvailable,
    ReadComplete,
    RequestError,
    HandleClosing,
};

struct Notification {
    Event event;
    uint64_t bytes = 0;  // DataAvailable, ReadComplete
    int error = 0;       // RequestError
};

using Callback = std::function<void(const Notification&)>;

// The most bytes per second that the response bodies of every request of the
// process receive together, shared out in turn among the transfers under way;
// 0 lifts the limit. Takes effect at once, also for running transfers.
// Thread-safe.
void SetReceiveRateLimit(uint64_t bytesPerSecond);
uint64_t ReceiveRateLimit();

namespace detail {
class SessionCore;
class RequestCore;
}  // namespace detail

class Session {
public:
    enum class Mode { Asynchronous, Synchronous };

    // With `useSystemProxy` the proxy for each URL comes from the desktop's
    // proxy settings (environment, desktop configuration, PAC, WPAD); without
    // it every request goes direct. HTTPS always verifies certificates against
    // the system's store, plus the PEM bundle named by ZARN_CA_FILE when set.
    Session(Mode mode, bool useSystemProxy);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Mode GetMode() const;
    // Used by requests created afterwards; "MIREV_HTTP" until set.
    void SetUserAgent(const std::string& userAgent);

private:
    friend class Connection;
    std::shared_ptr<detail::SessionCore> core_;
};

// One server (scheme, host and port) on a session. Requests on one session
// reuse its open connections while the server stays the same.
class Connection {
public:
    Connection(const Session& session, bool secure, std::string host, uint16_t port);

    const std::string& Host() const { return host_; }
    uint16_t Port() const { return port_; }
    bool IsSecure() const { return secure_; }

private:
    friend class Request;
    std::shared_ptr<detail::SessionCore> session_;
    bool secure_;
    std::string host_;
    uint16_t port_;
};

class Request {
public:
    // `method` is "GET" or "POST"; `pathAndQuery` starts with "/". The request
    // asks caches for a fresh copy.
    Request(const Connection& connection, std::string method, std::string pathAndQuery);
    // Closes the request when it is still open.
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Before Send.
    void SetCallback(Callback callback);
    void SetTimeouts(const Timeouts& timeouts);
    // Header lines separated by CR LF, e.g. "Range: bytes=0-99".
    void AddHeaders(const std::string& lines);
    // A response body longer than `maxBytes`, announced by Content-Length or
    // received, ends the exchange with kErrorResponseTooLarge at once.
    void SetBodyLimit(uint64_t maxBytes);

    bool Send(const std::string& body = {});
    bool ReceiveResponse();
    // Synchronous sessions also return the count through `available`.
    bool QueryDataAvailable(uint64_t* available = nullptr);
    // Copies up to `length` bytes into `buffer`, which must stay valid until
    // ReadComplete (or HandleClosing). Synchronous sessions return the count.
    bool ReadData(void* buffer, uint64_t length, uint64_t* read = nullptr);

    // After HeadersAvailable.
    int StatusCode() const;
    std::optional<uint64_t> ContentLength() const;
    // The status line and header lines of the response, each ended by CR LF.
    std::string RawHeaders() const;

    // Stops the exchange; HandleClosing follows. Safe from any thread and from
    // the request's own callback; later calls do nothing.
    void Close();

private:
    std::shared_ptr<detail::RequestCore> core_;
};

}  // namespace platform::http
