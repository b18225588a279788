/*
 * A local HTTPS server that answers the login and one-time-password POSTs with answers scripted
 * per account or per user id. Impl holds an httplib SSL server that listens on its own thread and
 * calls Serve. Serve records every request and looks up the scripted answer under one mutex shared
 * with SetAnswer and Requests. A request with no scripted answer gets 404. A stalled answer waits
 * until Stop, which the destructor also calls.
 */
#include "support/AuthService.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

// The raw text of the string member `name` of a flat JSON body, escapes left
// as they are; empty when there is none. Enough to tell test accounts apart.
std::string StringMember(const std::string& body, const std::string& name)
{
    // For name "id" this looks for `"id":"`, so a member written with spaces around its colon is
    // not found and gives an empty key.
    const std::string opening = "\"" + name + "\":\"";
    const size_t start = body.find(opening);
    if (start == std::string::npos)
        return {};
    std::string value;
    // A backslash and the character after it are both copied, so an escaped quote does not end the
    // value; `"id":"a\"b"` gives `a\"b`.
    for (size_t i = start + opening.size(); i < body.size() && body[i] != '"'; ++i) {
        if (body[i] == '\\' && i + 1 < body.size())
            value += body[i++];
        value += body[i];
    }
    return value;
}

}  // namespace

class AuthService::Impl {
public:
    Impl(const std::string& certificateFile, const std::string& keyFile)
        : server_(certificateFile.c_str(), keyFile.c_str())
    {
        if (!server_.is_valid())
            throw std::runtime_error("AuthService: cannot use certificate " + certificateFile);
        // A client that gave up leaves a closed socket under a stalled answer.
        std::signal(SIGPIPE, SIG_IGN);
        // Each connection carries one request and is then closed.
        server_.set_keep_alive_max_count(1);
        server_.Post("/auth/v1/auth", [this](const httplib::Request& request, httplib::Response& response) {
            Serve(request, response, logins_, "id");
        });
        server_.Post("/auth/v1/otpAuth", [this](const httplib::Request& request, httplib::Response& response) {
            Serve(request, response, otps_, "userId");
        });
        // Binds a port the system picks on the loopback address; zero or less means the bind
        // failed.
        const int port = server_.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            throw std::runtime_error("AuthService: cannot bind to 127.0.0.1");
        port_ = static_cast<std::uint16_t>(port);
        // `listenEnded_` is set when listening returns, so the wait below also ends if the server
        // stopped or never started.
        thread_ = std::thread([this] {
            server_.listen_after_bind();
            listenEnded_ = true;
        });
        // The constructor returns only once the server runs, or once listening has ended, so
        // requests made right after construction find it ready.
        while (!server_.is_running() && !listenEnded_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~Impl() { Stop(); }

    void SetAnswer(bool otp, const std::string& key, Answer answer)
    {
        std::lock_guard guard(lock_);
        (otp ? otps_ : logins_)[key] = std::move(answer);
    }

    std::uint16_t Port() const { return port_; }

    std::vector<Request> Requests() const
    {
        std::lock_guard guard(lock_);
        return requests_;
    }

    // `stopping_` is set under the lock before the notify, so a stalled Serve sees it when it
    // wakes. Stalled handlers are released before the server is stopped and its thread joined. A
    // second call, such as the destructor's after an explicit Stop, skips the join because the
    // thread is no longer joinable.
    void Stop()
    {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        released_.notify_all();
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void Serve(const httplib::Request& request, httplib::Response& response, const std::map<std::string, Answer>& answers,
               const char* keyMember)
    {
        // The lock guards the recorded requests and the answer maps; a stall's wait gives it up,
        // so other requests and SetAnswer go on meanwhile.
        std::unique_lock guard(lock_);
        requests_.push_back({request.target, request.body, request.get_header_value("Content-Type"),
                             request.get_header_value("User-Agent")});
        // The key is the raw text of `keyMember` in the body, so an account is matched exactly as
        // the client wrote it, escapes included.
        const auto scripted = answers.find(StringMember(request.body, keyMember));
        if (scripted == answers.end()) {
            response.status = 404;
            return;
        }
        // The answer is copied before any wait, so a SetAnswer during a stall does not change what
        // this request gets.
        const Answer answer = scripted->second;
        if (answer.stall)
            released_.wait(guard, [this] { return stopping_; });
        response.status = answer.status;
        response.set_content(answer.body, answer.contentType.c_str());
    }

    httplib::SSLServer server_;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> listenEnded_{false};

    mutable std::mutex lock_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::map<std::string, Answer> logins_;
    std::map<std::string, Answer> otps_;
    std::vector<Request> requests_;
};

AuthService::AuthService(const std::string& certificateFile, const std::string& keyFile)
    : impl_(std::make_unique<Impl>(certificateFile, keyFile))
{
}

AuthService::~AuthService() = default;

// Login answers are keyed by the body's "id" member.
void AuthService::SetLoginAnswer(const std::string& account, Answer answer)
{
    impl_->SetAnswer(false, account, std::move(answer));
}

// One-time-password answers are keyed by the body's "userId" member.
void AuthService::SetOtpAnswer(const std::string& userId, Answer answer)
{
    impl_->SetAnswer(true, userId, std::move(answer));
}

std::uint16_t AuthService::Port() const
{
    return impl_->Port();
}

std::string AuthService::BaseUrl() const
{
    return "https://127.0.0.1:" + std::to_string(Port()) + "/auth/v1/";
}

std::vector<AuthService::Request> AuthService::Requests() const
{
    return impl_->Requests();
}

void AuthService::Stop()
{
    impl_->Stop();
}

}  // namespace testsupport
