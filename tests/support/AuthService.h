#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// A stand-in for the authentication service: HTTPS on 127.0.0.1 (port chosen
// by the system) with the given certificate, answering POST /auth/v1/auth and
// POST /auth/v1/otpAuth. Answers are scripted per account ("id" of a login
// body) or per user ID ("userId" of a one-time password body); anything not
// scripted gets 404. Every request is recorded. One request per connection.
class AuthService {
public:
    struct Answer {
        int status = 200;
        std::string body{};
        std::string contentType = "application/json";
        // Holds the answer back until Stop(), for clients that must time out.
        bool stall = false;
    };

    struct Request {
        std::string target;  // path and query as sent
        std::string body;
        std::string contentType;
        std::string userAgent;
    };

    AuthService(const std::string& certificateFile, const std::string& keyFile);
    ~AuthService();
    AuthService(const AuthService&) = delete;
    AuthService& operator=(const AuthService&) = delete;

    void SetLoginAnswer(const std::string& account, Answer answer);
    void SetOtpAnswer(const std::string& userId, Answer answer);

    std::uint16_t Port() const;
    // "https://127.0.0.1:PORT/auth/v1/"
    std::string BaseUrl() const;

    std::vector<Request> Requests() const;

    // Ends stalls, closes the listener and joins every thread.
    void Stop();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
