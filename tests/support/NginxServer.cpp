/*
 * Runs nginx as a child process on a loopback port. The constructor normalizes the root, copies
 * any TLS certificate and key into the private directory, and starts nginx. Start writes
 * nginx.conf, launches the process and polls WaitUntilServing until the pid file names the child
 * and the port accepts a connection. While no port has served yet, Start retries a taken port on a
 * new one. After that the port is kept, so Stop then Start reuses it. The counting helpers reparse
 * access.log on every call, so they include requests from all runs.
 */
#include "support/NginxServer.h"

#include "support/ChildProcess.h"
#include "support/FreePort.h"
#include "support/TestCertificateAuthority.h"
#include "support/UniqueFd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

// nginx is expected at this fixed path.
constexpr const char* kNginx = "/usr/sbin/nginx";
// nginx itself retries a busy port for 2.5 s before giving up.
constexpr std::chrono::seconds kStartTimeout(15);
// The number of fresh ports Start tries, only while no port has served yet.
constexpr int kPortAttempts = 5;

// Quotes text for nginx.conf, escaping '"' and '\\' with a backslash, so a path with spaces stays
// one argument; a"b becomes "a\"b".
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

bool AcceptsConnections(std::uint16_t port)
{
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.Valid())
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Returns the file from `offset` on, or an empty string when it is shorter. Error messages use
// this to show only what one start attempt added.
std::string ReadFrom(const std::string& path, std::uintmax_t offset)
{
    const std::string content = ReadWholeFile(path);
    return offset < content.size() ? content.substr(offset) : std::string();
}

// A missing file counts as size 0, so the first start reports its logs from the beginning.
std::uintmax_t SizeOf(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

}  // namespace

NginxServer::NginxServer(std::string root) : NginxServer(std::move(root), Options{}) {}

NginxServer::NginxServer(std::string root, Options options)
    : root_(std::filesystem::absolute(root).lexically_normal().string()), options_(std::move(options))
{
    // Drops a trailing slash but leaves "/" as it is.
    if (root_.size() > 1 && root_.back() == '/')
        root_.pop_back();
    if (options_.tls) {
        // Own copies, so a restart does not depend on the CA object still existing.
        certificateFile_ = directory_.WriteFile("server.pem", ReadWholeFile(options_.tls->ServerCertificateFile()));
        keyFile_ = directory_.WriteFile("server.key", ReadWholeFile(options_.tls->ServerKeyFile()));
        // The pointer is cleared once copied; whether TLS is on is decided later only by
        // certificateFile_ being non-empty.
        options_.tls = nullptr;
    }
    Start();
}

NginxServer::~NginxServer()
{
    Stop();
}

std::string NginxServer::BaseUrl() const
{
    // https only when a certificate was copied at construction.
    return std::string(certificateFile_.empty() ? "http" : "https") + "://127.0.0.1:" + std::to_string(port_) + "/";
}

std::string NginxServer::Url(const std::string& path) const
{
    // Url("/a.bin") and Url("a.bin") both end in "/a.bin", without a double slash.
    return BaseUrl() + (!path.empty() && path.front() == '/' ? path.substr(1) : path);
}

// Rewritten before every attempt, because port_ can change between them. The pid file, lock, logs
// and every temp path point into the private directory.
void NginxServer::WriteConfig() const
{
    const std::string& dir = directory_.Path();
    std::ostringstream config;
    // With no daemon and no master process, nginx stays as the single foreground process the
    // ChildProcess owns. Its pid is then the one the pid file holds.
    config << "daemon off;\n"
              "master_process off;\n";
    // As root nginx would chown its temp folders to nobody; keep everything ours.
    if (::geteuid() == 0)
        config << "user root;\n";
    config << "pid " << Quoted(dir + "/nginx.pid") << ";\n"
           << "lock_file " << Quoted(dir + "/nginx.lock") << ";\n"
           << "error_log " << Quoted(dir + "/error.log") << " notice;\n"
           << "events { worker_connections 512; }\n"
              "http {\n"
              "    default_type application/octet-stream;\n"
              "    sendfile on;\n"
              "    keepalive_timeout 60s;\n"
              "    keepalive_requests 100000;\n"
           << "    client_body_temp_path " << Quoted(dir + "/client_body") << ";\n"
           << "    proxy_temp_path " << Quoted(dir + "/proxy") << ";\n"
           << "    fastcgi_temp_path " << Quoted(dir + "/fastcgi") << ";\n"
           << "    uwsgi_temp_path " << Quoted(dir + "/uwsgi") << ";\n"
           << "    scgi_temp_path " << Quoted(dir + "/scgi") << ";\n"
           // $pid tells restarts apart, since $connection starts again at 1.
           // No buffer: each line is written as its request ends.
           << "    log_format counting '$pid:$connection $status $body_bytes_sent $request_uri';\n"
           << "    access_log " << Quoted(dir + "/access.log") << " counting;\n"
           << "    server {\n"
           << "        listen 127.0.0.1:" << port_ << (certificateFile_.empty() ? "" : " ssl") << ";\n"
           << "        server_name localhost;\n"
           << "        root " << Quoted(root_) << ";\n";
    if (!certificateFile_.empty()) {
        config << "        ssl_certificate " << Quoted(certificateFile_) << ";\n"
               << "        ssl_certificate_key " << Quoted(keyFile_) << ";\n";
    }
    // extraServerConfig goes verbatim inside the server block.
    config << "        " << options_.extraServerConfig << "\n"
           << "    }\n"
              "}\n";
    directory_.WriteFile("nginx.conf", config.str());
}

void NginxServer::Start()
{
    // Calling Start while nginx is running does nothing.
    if (Running())
        return;
    // Drops a child that died on its own before launching a new one.
    process_.reset();
    const std::string dir = directory_.Path();
    for (int attempt = 1;; ++attempt) {
        // A new free port is picked only until one has served; restarts reuse port_.
        if (!portChosen_)
            port_ = FreePort();
        WriteConfig();
        // Removed so a stale pid file from an earlier run cannot pass WaitUntilServing.
        std::filesystem::remove(dir + "/nginx.pid");
        // The log sizes before this attempt let a failure report only the new output.
        const std::uintmax_t errorLogStart = SizeOf(dir + "/error.log");
        const std::uintmax_t outputStart = SizeOf(dir + "/nginx.out");
        process_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{kNginx, "-p", dir + "/", "-c", dir + "/nginx.conf", "-e", dir + "/error.log"},
            dir + "/nginx.out");

        std::string failure;
        // Serving fixes the port and returns. PortTaken retries on a new port while attempts
        // remain and no port is fixed. Any other outcome throws with this attempt's logs.
        const Outcome outcome = WaitUntilServing(errorLogStart, failure);
        if (outcome == Outcome::Serving) {
            portChosen_ = true;
            return;
        }
        process_.reset();
        // With kPortAttempts at 5, four port collisions are retried and the fifth throws. A
        // restart on a fixed port throws at once.
        if (outcome == Outcome::PortTaken && !portChosen_ && attempt < kPortAttempts)
            continue;
        throw std::runtime_error("nginx did not start on 127.0.0.1:" + std::to_string(port_) + ": " + failure +
                                 "\n--- error log ---\n" + ReadFrom(dir + "/error.log", errorLogStart) +
                                 "--- output ---\n" + ReadFrom(dir + "/nginx.out", outputStart));
    }
}

NginxServer::Outcome NginxServer::WaitUntilServing(std::uintmax_t errorLogStart, std::string& failure)
{
    const std::string pidFile = directory_ / "nginx.pid";
    const std::string errorLog = directory_ / "error.log";
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // When nginx has exited, an "Address already in use" line in its new error-log text
        // classifies the failure as a taken port.
        if (!process_->Running()) {
            failure = "nginx exited with code " + std::to_string(process_->Stop());
            return ReadFrom(errorLog, errorLogStart).find("Address already in use") != std::string::npos
                       ? Outcome::PortTaken
                       : Outcome::Failed;
        }
        // nginx writes its pid file only after binding, so a connection is not
        // mistaken for someone else listening on the port.
        std::istringstream pid(ReadWholeFile(pidFile));
        pid_t written = 0;
        // Both checks are needed. A connection alone could reach another process listening on the
        // port, so the pid file must also name this child.
        if (pid >> written && written == process_->Pid() && AcceptsConnections(port_))
            return Outcome::Serving;
        // Polls every 10 ms until kStartTimeout passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On timeout the child is stopped before the new log text is classified.
    process_->Stop();
    failure = "port still closed after " + std::to_string(kStartTimeout.count()) + " s";
    return ReadFrom(errorLog, errorLogStart).find("Address already in use") != std::string::npos ? Outcome::PortTaken
                                                                                                 : Outcome::Failed;
}

void NginxServer::Stop()
{
    if (!process_)
        return;
    // Sends SIGTERM with five seconds allowed. The directory and its logs stay for later reading.
    process_->Stop(SIGTERM, std::chrono::seconds(5));
    process_.reset();
}

bool NginxServer::Running()
{
    return process_ && process_->Running();
}

// Parses lines written by the counting log format. The first field is "pid:connection", then
// status and body bytes, then the rest of the line as the URI. Lines whose first three fields fail
// to parse are skipped.
std::vector<NginxServer::LogEntry> NginxServer::AccessLog() const
{
    std::vector<LogEntry> entries;
    std::istringstream log(ReadWholeFile(directory_ / "access.log"));
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        LogEntry entry;
        if (!(fields >> entry.connection >> entry.status >> entry.bodyBytes))
            continue;
        // Skips the separating whitespace so the URI starts at its first character.
        fields >> std::ws;
        std::getline(fields, entry.uri);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::size_t NginxServer::AcceptedConnections() const
{
    // Connections are keyed by the "pid:connection" text, so the same number from another nginx
    // run counts separately.
    std::set<std::string> connections;
    for (const LogEntry& entry : AccessLog())
        connections.insert(entry.connection);
    return connections.size();
}

std::size_t NginxServer::RequestCount(const std::string& path) const
{
    std::size_t count = 0;
    for (const LogEntry& entry : AccessLog()) {
        // The query is cut before comparing, so "/a.bin?x=1" counts for "/a.bin". The rest must
        // match exactly, percent-encoding included.
        if (entry.uri.substr(0, entry.uri.find('?')) == path)
            ++count;
    }
    return count;
}

std::uint64_t NginxServer::BodyBytesSent() const
{
    std::uint64_t total = 0;
    for (const LogEntry& entry : AccessLog())
        total += entry.bodyBytes;
    return total;
}

std::string NginxServer::ErrorLog() const
{
    return ReadWholeFile(directory_ / "error.log");
}

}  // namespace testsupport
