#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// An HTTP/1.1 server on 127.0.0.1 whose routes misbehave on purpose: wrong
// bytes, short bodies, reset connections, stalls. Routes match the exact path
// (query ignored); anything else answers 404. It listens from construction
// until Stop() or destruction, which close every connection and join every thread.
class FaultServer {
public:
    struct CaseInsensitiveLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;

    // What a path answers. Byte counts of truncateAfter and resetAfter are body
    // bytes of one response, counted from the start of a requested range.
    struct Behavior {
        int status = 200;
        std::string body{};
        std::string contentType = "application/octet-stream";
        std::vector<std::pair<std::string, std::string>> extraHeaders{};
        // The first N requests get the body with its middle byte inverted.
        int corruptTimes = 0;
        // Announce the full Content-Length, send this many body bytes, then close.
        std::optional<std::size_t> truncateAfter{};
        // Send this many body bytes, then reset the connection (RST, not FIN).
        std::optional<std::size_t> resetAfter{};
        // Pauses before the status line, and after half the body. Stop() ends them.
        int stallBeforeHeadersMs = 0;
        int stallMidBodyMs = 0;
        // Send the body one byte at a time, this far apart (a dripping server).
        int dripEveryMs = 0;
        // When set, truncation, reset and stalls hit only the first N requests.
        std::optional<int> faultTimes{};
        // Answer Range requests with 206 (only when status is 200).
        bool ranges = true;
        // Send the body chunked, without Content-Length (no other faults apply).
        bool omitContentLength = false;
    };

    struct Request {
        std::string method;
        std::string target;  // path and query as sent
        Headers headers;
        std::string body;
    };

    FaultServer();
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    // Adds or replaces the route; corruptTimes and faultTimes count afresh.
    void SetRoute(const std::string& path, Behavior behavior);

    std::uint16_t Port() const;
    std::string BaseUrl() const;  // "http://127.0.0.1:PORT/"
    std::string Url(const std::string& path) const;

    // Requests per path, routed or not, and over all paths.
    std::size_t RequestCount(const std::string& path) const;
    std::size_t TotalRequests() const;
    // TCP connections accepted, whether or not they sent a request.
    std::size_t AcceptedConnections() const;

    // The latest request to `path`, of any method.
    std::optional<Request> LastRequest(const std::string& path) const;
    std::string LastBody(const std::string& path) const;
    Headers LastHeaders(const std::string& path) const;

    void Stop();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
