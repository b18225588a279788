#include "support/FaultServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <stdexcept>
#include <strings.h>
#include <thread>

namespace testsupport {
namespace {

using namespace std::chrono_literals;

// Upper bound on the bytes that one content-provider call writes.
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::chrono::seconds kIdleTimeout(5);  // between requests of a kept-alive connection
constexpr std::chrono::seconds kIoTimeout(5);    // within a request or a response
constexpr int kBacklog = 128;

// Returns true only when fd is ready; a timeout or a poll error returns false. An interrupted poll
// restarts with the full timeout.
bool WaitFor(int fd, short events, std::chrono::milliseconds timeout)
{
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
        if (ready >= 0)
            return ready > 0;
        if (errno != EINTR)
            return false;
    }
}

// Fills ip and port from getpeername or getsockname; on failure or a non-IPv4 address, both keep
// their previous values.
template <typename Query>
void DescribeEnd(Query query, int fd, std::string& ip, int& port)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (query(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET)
        return;
    std::array<char, INET_ADDRSTRLEN> text{};
    ::inet_ntop(AF_INET, &address.sin_addr, text.data(), text.size());
    ip = text.data();
    port = ntohs(address.sin_port);
}

// One accepted connection. Buffered, because httplib reads request lines one
// byte at a time; kept for the whole connection so pipelined bytes survive.
class ConnectionStream final : public httplib::Stream {
public:
    explicit ConnectionStream(int fd) : fd_(fd) {}

    bool is_readable() const override { return begin_ < end_ || WaitFor(fd_, POLLIN, kIoTimeout); }
    bool is_writable() const override { return WaitFor(fd_, POLLOUT, kIoTimeout); }

    // With the buffer empty, a read of at least a buffer's size goes straight to the socket, and a
    // smaller one fills the buffer and is served from it. httplib's one-byte reads of a request
    // line therefore cost one recv per 4096 bytes. Returns -1 after kIoTimeout of silence and 0
    // once the peer has closed.
    ssize_t read(char* data, std::size_t size) override
    {
        if (begin_ == end_) {
            if (!WaitFor(fd_, POLLIN, kIoTimeout))
                return -1;
            if (size >= buffer_.size())
                return Receive(data, size);
            const ssize_t got = Receive(buffer_.data(), buffer_.size());
            if (got <= 0)
                return got;
            begin_ = 0;
            end_ = static_cast<std::size_t>(got);
        }
        const std::size_t count = std::min(size, end_ - begin_);
        std::memcpy(data, buffer_.data() + begin_, count);
        begin_ += count;
        return static_cast<ssize_t>(count);
    }

    // Makes one send per call, which may write fewer than size bytes; MSG_NOSIGNAL turns a
    // vanished client into an EPIPE error instead of SIGPIPE.
    ssize_t write(const char* data, std::size_t size) override
    {
        if (!WaitFor(fd_, POLLOUT, kIoTimeout))
            return -1;
        ssize_t sent;
        do {
            sent = ::send(fd_, data, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { DescribeEnd(::getpeername, fd_, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { DescribeEnd(::getsockname, fd_, ip, port); }
    ::socket_t socket() const override { return fd_; }

    // Buffered bytes mean a pipelined request is already waiting; otherwise the idle timeout, not
    // kIoTimeout, limits the wait.
    bool WaitForRequest() const { return begin_ < end_ || WaitFor(fd_, POLLIN, kIdleTimeout); }

private:
    ssize_t Receive(char* data, std::size_t size)
    {
        ssize_t got;
        do {
            got = ::recv(fd_, data, size, 0);
        } while (got < 0 && errno == EINTR);
        return got;
    }

    int fd_;
    std::array<char, 4096> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// A thread per connection instead of httplib's fixed pool, so idle kept-alive
// connections of one client cannot starve the next. shutdown() joins them all.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    ~ConnectionThreads() override { shutdown(); }

    // Each call first joins and drops finished workers, so the list holds only live connections.
    // done is set after work returns, so those joins are brief.
    void enqueue(std::function<void()> work) override
    {
        std::lock_guard lock(mutex_);
        for (auto worker = workers_.begin(); worker != workers_.end();) {
            if (worker->done->load()) {
                worker->thread.join();
                worker = workers_.erase(worker);
            } else {
                ++worker;
            }
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([work = std::move(work), done] {
            work();
            done->store(true);
        });
        workers_.push_back({std::move(thread), std::move(done)});
    }

    // Takes the list under the lock but joins outside it, so enqueue is never blocked behind a
    // join.
    void shutdown() override
    {
        std::list<Worker> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (Worker& worker : workers)
            worker.thread.join();
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::list<Worker> workers_;
};

// Per-connection state on the serving thread's stack. reset makes ServeConnection close with an
// RST; unsatisfiableRange and headers are refilled for each request.
struct Connection {
    int fd = -1;
    bool reset = false;
    // Per request:
    bool unsatisfiableRange = false;
    FaultServer::Headers headers;
};

// The connection the calling thread serves: httplib hands handlers no socket.
thread_local Connection* currentConnection = nullptr;

// How one response sends its body, once httplib asks for the first bytes.
struct BodyPlan {
    std::string body;
    std::size_t cut = std::string::npos;  // body bytes to send before the fault
    bool reset = false;
    // One pause when the body reaches the middle of the requested range.
    int stallMs = 0;
    // Pause before each single byte.
    int dripMs = 0;
    // started, stallAt and end are fixed on the first provider call; stalled ensures the mid-body
    // pause happens once.
    bool started = false;
    bool stalled = false;
    std::size_t stallAt = 0;
    std::size_t end = 0;
};

bool IsPseudoHeader(const std::string& name)
{
    // httplib adds these to every request; no client sent them.
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

}  // namespace

// Orders names ignoring ASCII case, so "content-type" and "Content-Type" are the same key.
bool FaultServer::CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

class FaultServer::Impl {
public:
    Impl();

    void Stop();
    void SetRoute(const std::string& path, Behavior behavior);

    std::uint16_t Port() const { return port_; }
    std::size_t RequestCount(const std::string& path) const;
    std::size_t TotalRequests() const;
    std::size_t AcceptedConnections() const;
    std::optional<Request> LastRequest(const std::string& path) const;

private:
    class HttpServer final : public httplib::Server {
    public:
        explicit HttpServer(Impl& owner) : owner_(owner) {}

        // Exposes httplib's protected request handler; setup runs once the headers are parsed.
        bool ProcessRequest(httplib::Stream& stream, bool& closed, const std::function<void(httplib::Request&)>& setup)
        {
            return process_request(stream, false, closed, setup);
        }

        // Calling listen again on the bound socket only raises the backlog, and FD_CLOEXEC keeps
        // children of the test from inheriting the listener.
        void TuneListeningSocket()
        {
            // httplib listens with a backlog of 5; clients opening many
            // connections at once would wait for SYN retransmits.
            ::listen(svr_sock_, kBacklog);
            ::fcntl(svr_sock_, F_SETFD, FD_CLOEXEC);
        }

    private:
        // Our own connection loop: it knows the socket (needed to send RST),
        // counts connections and ends promptly on Stop().
        bool process_and_close_socket(::socket_t sock) override { return owner_.ServeConnection(sock); }

        Impl& owner_;
    };

    struct Route {
        Behavior behavior;
        // Requests answered since SetRoute, not counting the current one; faultTimes and
        // corruptTimes compare against it.
        int served = 0;
    };
    // Kept for every requested path, routed or not.
    struct PathRecord {
        std::size_t requests = 0;
        std::optional<Request> last;
    };

    bool ServeConnection(int fd);
    void PrepareRequest(httplib::Request& request);
    void PrepareRanges(httplib::Request& request);
    void Handle(const httplib::Request& request, httplib::Response& response);
    bool SendBody(BodyPlan& plan, std::size_t offset, std::size_t length, httplib::DataSink& sink);
    void ResetCurrentConnection();
    bool Sleep(std::chrono::milliseconds duration);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Set once by Stop. Loops read it without the lock; Sleep and ServeConnection read it under
    // the lock.
    std::atomic<bool> stopping_{false};
    std::map<std::string, Route> routes_;
    std::map<std::string, PathRecord> paths_;
    // Sockets currently being served, so Stop can shut them down.
    std::set<int> openSockets_;
    std::size_t totalRequests_ = 0;
    std::size_t acceptedConnections_ = 0;
    std::uint16_t port_ = 0;
    // Declared after the state its handlers use, so that state is constructed before server_ and
    // destroyed after it.
    HttpServer server_;
    std::atomic<bool> listenerEnded_{false};
    std::thread listener_;
};

// A handler is registered for every method with a match-all pattern, so Handle sees every path and
// answers 404 itself.
FaultServer::Impl::Impl() : server_(*this)
{
    server_.new_task_queue = [] { return new ConnectionThreads; };
    server_.set_keep_alive_timeout(kIdleTimeout.count());
    server_.set_keep_alive_max_count(100000);
    const httplib::Server::Handler handler = [this](const httplib::Request& request, httplib::Response& response) {
        Handle(request, response);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Patch(".*", handler);
    server_.Delete(".*", handler);
    server_.Options(".*", handler);

    // The port is known before the accept loop starts, so Port() is valid once the constructor
    // returns.
    const int port = server_.bind_to_any_port("127.0.0.1");
    if (port <= 0)
        throw std::runtime_error("FaultServer cannot listen on 127.0.0.1");
    port_ = static_cast<std::uint16_t>(port);
    server_.TuneListeningSocket();

    listener_ = std::thread([this] {
        server_.listen_after_bind();
        listenerEnded_ = true;
    });
    // Stop() only works once httplib's accept loop runs.
    while (!server_.is_running()) {
        // If the accept loop returned before it ever ran, the thread is joined before throwing;
        // destroying a joinable std::thread would terminate the process.
        if (listenerEnded_) {
            listener_.join();
            throw std::runtime_error("FaultServer accept loop ended at once");
        }
        std::this_thread::sleep_for(1ms);
    }
}

// stopping_ is set under the same lock that ServeConnection takes to register a socket, so each
// new connection is either closed at once or listed in openSockets_ and shut down here.
void FaultServer::Impl::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Wakes reads, writes and keep-alive waits of every connection.
        for (int fd : openSockets_)
            ::shutdown(fd, SHUT_RDWR);
    }
    wake_.notify_all();
    // Ends httplib's accept loop, so the listener thread returns and can be joined.
    server_.stop();
    if (listener_.joinable())
        listener_.join();
}

// Runs on a connection thread for each accepted socket. It counts the connection even while
// stopping, then serves requests until the client goes quiet, an error, a close, a reset or Stop.
// It closes the socket itself, with an RST when a fault asked for one.
bool FaultServer::Impl::ServeConnection(int fd)
{
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    {
        std::lock_guard lock(mutex_);
        ++acceptedConnections_;
        if (stopping_) {
            ::close(fd);
            return false;
        }
        openSockets_.insert(fd);
    }

    Connection connection;
    connection.fd = fd;
    // Handlers reach this connection through the thread-local pointer, which is cleared before the
    // stack object goes away.
    currentConnection = &connection;
    ConnectionStream stream(fd);
    bool ok = true;
    while (!stopping_ && stream.WaitForRequest()) {
        connection.unsatisfiableRange = false;
        bool closed = false;
        ok = server_.ProcessRequest(stream, closed, [this](httplib::Request& request) { PrepareRequest(request); });
        if (!ok || closed || connection.reset)
            break;
    }
    currentConnection = nullptr;

    {
        std::lock_guard lock(mutex_);
        openSockets_.erase(fd);
    }
    if (connection.reset) {
        // SO_LINGER with a zero timeout makes close() send an RST and discard unsent data.
        const linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    } else {
        // FIN even if a forked child inherited the descriptor.
        ::shutdown(fd, SHUT_WR);
    }
    ::close(fd);
    return ok;
}

// Runs after the headers are read, before the body.
void FaultServer::Impl::PrepareRequest(httplib::Request& request)
{
    // Copies the client's headers before httplib reads the body, leaving out httplib's address
    // entries, so Handle records them as sent.
    Connection& connection = *currentConnection;
    connection.headers.clear();
    for (const auto& [name, value] : request.headers) {
        if (!IsPseudoHeader(name))
            connection.headers.emplace(name, value);
    }
    // httplib refuses form bodies over 8 KiB and parses multipart ones away;
    // we want every body as sent, so it must not see those types.
    const std::string type = request.get_header_value("Content-Type");
    // Only the prefix is compared, so a type with parameters such as "multipart/form-data;
    // boundary=x" also matches.
    if (type.rfind("application/x-www-form-urlencoded", 0) == 0 || type.rfind("multipart/form-data", 0) == 0) {
        request.headers.erase("Content-Type");
        request.headers.emplace("Content-Type", "application/octet-stream");
    }
    PrepareRanges(request);
}

// httplib slices bodies by the Range header before the handler runs; make the
// ranges fit the route's body so it never asks for bytes past the end.
void FaultServer::Impl::PrepareRanges(httplib::Request& request)
{
    if (request.ranges.empty())
        return;
    std::lock_guard lock(mutex_);
    const auto route = routes_.find(request.path);
    // Ranges are honoured only on 200 routes with ranges enabled; otherwise clearing them makes
    // httplib send the whole body.
    if (route == routes_.end() || route->second.behavior.status != 200 || !route->second.behavior.ranges) {
        request.ranges.clear();
        return;
    }
    const auto size = static_cast<ssize_t>(route->second.behavior.body.size());
    httplib::Ranges satisfiable;
    // Clips each range to the body; a suffix range comes with a negative first and its length in
    // last. For a 100-byte body, -30 becomes 70-99, 50- becomes 50-99, 90-200 becomes 90-99, and
    // 150- is dropped. When every range is dropped, Handle answers 416.
    for (const auto& [first, last] : request.ranges) {
        if (first < 0) {
            if (last > 0 && size > 0)
                satisfiable.emplace_back(std::max<ssize_t>(0, size - last), size - 1);
        } else if (first < size && (last < 0 || last >= first)) {
            satisfiable.emplace_back(first, last < 0 || last >= size ? size - 1 : last);
        }
    }
    currentConnection->unsatisfiableRange = satisfiable.empty();
    request.ranges = std::move(satisfiable);
}

void FaultServer::Impl::Handle(const httplib::Request& request, httplib::Response& response)
{
    Behavior behavior;
    int served = 0;
    {
        std::lock_guard lock(mutex_);
        // Every request is recorded before the route lookup, so unrouted paths are counted too.
        ++totalRequests_;
        PathRecord& record = paths_[request.path];
        ++record.requests;
        record.last = Request{request.method, request.target, currentConnection->headers, request.body};

        const auto route = routes_.find(request.path);
        if (route == routes_.end()) {
            response.status = 404;
            response.set_content("not found\n", "text/plain");
            return;
        }
        // The behavior is copied under the lock, so a SetRoute during this response affects only
        // later requests.
        behavior = route->second.behavior;
        served = route->second.served++;
    }

    for (const auto& [name, value] : behavior.extraHeaders)
        response.set_header(name, value);
    if (currentConnection->unsatisfiableRange) {
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(behavior.body.size()));
        return;
    }

    // With faultTimes unset, every request is faulty; with faultTimes 2, the first two requests
    // (served 0 and 1) get the faults and later ones are clean.
    const bool faulty = !behavior.faultTimes || served < *behavior.faultTimes;
    // On Stop() the response goes nowhere: the socket is already shut down.
    if (faulty && behavior.stallBeforeHeadersMs > 0 && !Sleep(std::chrono::milliseconds(behavior.stallBeforeHeadersMs)))
        return;

    // Counted apart from faultTimes: the first corruptTimes responses have their middle byte
    // inverted, such as index 5 of a 10-byte body.
    if (served < behavior.corruptTimes && !behavior.body.empty()) {
        char& middle = behavior.body[behavior.body.size() / 2];
        middle = static_cast<char>(~middle);
    }
    // Left unset, httplib answers 200 or 206 as the Range header asks.
    if (behavior.status != 200)
        response.status = behavior.status;

    auto plan = std::make_shared<BodyPlan>();
    if (faulty) {
        if (behavior.truncateAfter)
            plan->cut = *behavior.truncateAfter;
        // A reset at or before the truncation point wins: truncateAfter 100 with resetAfter 50
        // sends 50 bytes and then an RST, while resetAfter 200 is ignored and the body stops at
        // 100 with no reset.
        if (behavior.resetAfter && *behavior.resetAfter <= plan->cut) {
            plan->cut = *behavior.resetAfter;
            plan->reset = true;
        }
        plan->stallMs = behavior.stallMidBodyMs;
        plan->dripMs = behavior.dripEveryMs;
    }
    // The plan is not used here, so cut, reset, stall and drip settings have no effect on chunked
    // bodies.
    if (behavior.omitContentLength) {
        // Chunked, so the client learns the length only from the end of the body.
        auto body = std::make_shared<std::string>(std::move(behavior.body));
        response.set_chunked_content_provider(behavior.contentType,
            [body](std::size_t offset, httplib::DataSink& sink) {
                if (offset < body->size())
                    return sink.write(body->data() + offset, std::min(kChunk, body->size() - offset));
                sink.done();
                return true;
            });
        return;
    }
    // With no body or no fault in the plan, httplib sends the body in one piece with its length.
    if (behavior.body.empty() || (plan->cut == std::string::npos && plan->stallMs <= 0 && plan->dripMs <= 0)) {
        response.set_content(behavior.body, behavior.contentType);
        return;
    }
    const std::size_t size = behavior.body.size();
    plan->body = std::move(behavior.body);
    // The provider shares ownership of plan, so its state lasts across httplib's repeated calls
    // for this response.
    response.set_content_provider(size, behavior.contentType,
        [this, plan](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return SendBody(*plan, offset, length, sink);
        });
}

// httplib calls this repeatedly with the next offset until a call returns false or the range is
// sent. The first call fixes end, one past the last byte to send, and stallAt, the middle of the
// requested range. For a 1000-byte body with a stall and no cut, offset 0 and length 1000 give
// stallAt 500: the first call writes bytes 0 to 499, and the next sleeps and then writes the rest.
bool FaultServer::Impl::SendBody(BodyPlan& plan, std::size_t offset, std::size_t length, httplib::DataSink& sink)
{
    if (!plan.started) {
        plan.started = true;
        plan.stallAt = offset + length / 2;
        plan.end = offset + std::min(plan.cut, length);
    }
    if (offset >= plan.end) {
        if (plan.reset)
            ResetCurrentConnection();
        return false;  // httplib gives up on the response and we close the connection
    }
    std::size_t stop = plan.end;
    if (plan.stallMs > 0 && !plan.stalled) {
        if (offset >= plan.stallAt) {
            plan.stalled = true;
            if (!Sleep(std::chrono::milliseconds(plan.stallMs)))
                return false;
        } else {
            stop = std::min(stop, plan.stallAt);
        }
    }
    // Dripping sends one byte per call after each pause, so 1000 bytes at 10 ms take at least 10
    // seconds; a stall still happens once at stallAt.
    if (plan.dripMs > 0) {
        if (!Sleep(std::chrono::milliseconds(plan.dripMs)))
            return false;
        return sink.write(plan.body.data() + offset, 1);
    }
    const std::size_t count = std::min({kChunk, stop - offset, length});
    return sink.write(plan.body.data() + offset, count);
}

// Waits up to 2 s for the socket's unsent queue (SIOCOUTQ) to drain, then marks the connection so
// that ServeConnection sends the RST when it closes.
void FaultServer::Impl::ResetCurrentConnection()
{
    // An RST throws away data still queued here, so let the promised bytes
    // reach the client first (loopback acknowledges within microseconds).
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    int queued = 0;
    while (!stopping_ && ::ioctl(currentConnection->fd, SIOCOUTQ, &queued) == 0 && queued > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    currentConnection->reset = true;
}

// Waits on wake_, so Stop cuts the pause short. Returns true after the full duration and false
// once stopping_ is set.
bool FaultServer::Impl::Sleep(std::chrono::milliseconds duration)
{
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

// Replacing a route restarts its served count at 0, so faultTimes and corruptTimes count again
// from the next request.
void FaultServer::Impl::SetRoute(const std::string& path, Behavior behavior)
{
    std::lock_guard lock(mutex_);
    routes_[path] = Route{std::move(behavior), 0};
}

std::size_t FaultServer::Impl::RequestCount(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    const auto record = paths_.find(path);
    return record == paths_.end() ? 0 : record->second.requests;
}

std::size_t FaultServer::Impl::TotalRequests() const
{
    std::lock_guard lock(mutex_);
    return totalRequests_;
}

std::size_t FaultServer::Impl::AcceptedConnections() const
{
    std::lock_guard lock(mutex_);
    return acceptedConnections_;
}

std::optional<FaultServer::Request> FaultServer::Impl::LastRequest(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    const auto record = paths_.find(path);
    return record == paths_.end() ? std::nullopt : record->second.last;
}

FaultServer::FaultServer() : impl_(std::make_unique<Impl>()) {}

FaultServer::~FaultServer()
{
    impl_->Stop();
}

void FaultServer::SetRoute(const std::string& path, Behavior behavior)
{
    impl_->SetRoute(path, std::move(behavior));
}

std::uint16_t FaultServer::Port() const
{
    return impl_->Port();
}

std::string FaultServer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(Port()) + "/";
}

// Drops one leading slash: Url("/a") and Url("a") both give the base URL followed by a.
std::string FaultServer::Url(const std::string& path) const
{
    return BaseUrl() + (!path.empty() && path.front() == '/' ? path.substr(1) : path);
}

std::size_t FaultServer::RequestCount(const std::string& path) const
{
    return impl_->RequestCount(path);
}

std::size_t FaultServer::TotalRequests() const
{
    return impl_->TotalRequests();
}

std::size_t FaultServer::AcceptedConnections() const
{
    return impl_->AcceptedConnections();
}

std::optional<FaultServer::Request> FaultServer::LastRequest(const std::string& path) const
{
    return impl_->LastRequest(path);
}

// Empty when the path was never requested.
std::string FaultServer::LastBody(const std::string& path) const
{
    const std::optional<Request> request = LastRequest(path);
    return request ? request->body : std::string();
}

FaultServer::Headers FaultServer::LastHeaders(const std::string& path) const
{
    const std::optional<Request> request = LastRequest(path);
    return request ? request->headers : Headers();
}

void FaultServer::Stop()
{
    impl_->Stop();
}

}  // namespace testsupport
