#pragma once

#include "support/TemporaryDirectory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess;
class TestCertificateAuthority;

// The real nginx serving a directory on 127.0.0.1, as one foreground process
// whose config, logs and temp files all live in a private temporary directory.
// Static files come with sendfile, keep-alive and byte ranges as nginx does them.
class NginxServer {
public:
    struct Options {
        // Serve HTTPS with this CA's server certificate (copied at construction).
        const TestCertificateAuthority* tls = nullptr;
        // Directives added inside the server block, e.g. "limit_rate 100k;".
        std::string extraServerConfig{};
    };

    // One request as the access log saw it.
    struct LogEntry {
        std::string connection;  // unique for the server's lifetime, across restarts
        int status = 0;
        std::uint64_t bodyBytes = 0;  // of the response, as far as it was sent
        std::string uri;  // as the client sent it, query included
    };

    // Starts serving `root` (a directory the test fills) before returning.
    explicit NginxServer(std::string root);
    NginxServer(std::string root, Options options);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Starts nginx and waits until the port accepts connections. After Stop()
    // it starts again on the same port. Throws with nginx's error log on failure.
    void Start();
    // Stops nginx (SIGTERM, SIGKILL after a few seconds). The logs are kept.
    void Stop();
    // False after Stop(), or when nginx died on its own.
    bool Running();

    std::uint16_t Port() const { return port_; }
    // "http://127.0.0.1:PORT/" or "https://127.0.0.1:PORT/".
    std::string BaseUrl() const;
    // BaseUrl() followed by `path` (with or without its leading slash).
    std::string Url(const std::string& path) const;
    const std::string& Root() const { return root_; }

    // Distinct connections that carried at least one logged request.
    std::size_t AcceptedConnections() const;
    // Requests whose URI, without query, is `path` ("/dir/file.bin").
    std::size_t RequestCount(const std::string& path) const;
    // Response body bytes sent for every logged request together.
    std::uint64_t BodyBytesSent() const;
    std::vector<LogEntry> AccessLog() const;
    std::string ErrorLog() const;

private:
    enum class Outcome { Serving, PortTaken, Failed };

    void WriteConfig() const;
    Outcome WaitUntilServing(std::uintmax_t errorLogStart, std::string& failure);

    std::string root_;
    Options options_;
    TemporaryDirectory directory_;
    std::string certificateFile_;
    std::string keyFile_;
    std::uint16_t port_ = 0;
    bool portChosen_ = false;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace testsupport
