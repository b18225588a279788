#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "auth/AuthAnswerSink.h"
#include "foundation/SmartPointer/SharedObject.h"
#include "http/AccessInfo.h"
#include "http/HttpAccess.h"

// The authentication service as one login window uses it: the login with
// ORMA ID and password, then the one-time password when the service asks for
// one. A window has at most one request in flight. Answers are evaluated on
// the HTTP thread into a result code, stored in the request's slot, and
// announced to the sink; the window reads and resets the slot. A slot holds
// kNoResult from the start of its request until the answer.
//
// Result codes: 0 success; the service's "result" when not 0; 8000 + the
// HTTP status (not 200/201) or + the transport's WinHTTP error number; 9000
// for an answer that is not a JSON object with a numeric "result" or is
// longer than 1 MiB (the rest is not read); 9001 for
// a successful login answer without "userId", "token" or "otpRequired".
class AuthClient {
public:
    static constexpr int kNoResult = -1;
    static constexpr int kTransportBase = 8000;
    static constexpr int kUnreadableAnswer = 9000;
    static constexpr int kIncompleteAnswer = 9001;
    // The window takes at most this many characters for ORMA ID and password.
    static constexpr size_t kMaxFieldCharacters = 32;
    static constexpr size_t kMaxUrlLength = 255;
    static constexpr uint32_t kReceiveBufferSize = 8192;

    // "https://" + the deployment's authentication host + "/auth/v1/".
    static std::string DefaultBaseUrl();

    explicit AuthClient(AuthAnswerSink& sink, const std::string& baseUrl = DefaultBaseUrl());
    // Detaches: the sink is never called once this returns.
    ~AuthClient();
    AuthClient(const AuthClient&) = delete;
    AuthClient& operator=(const AuthClient&) = delete;

    // Replaces the whole base, e.g. "https://auth.example/auth/v1/".
    void SetBaseUrl(const std::string& baseUrl) { baseUrl_ = baseUrl; }
    // The transport's time-outs in milliseconds (resolve, connect, send, receive).
    void SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs);

    // Clears the login's user ID, session token and OTP flag, keeps account
    // and password as typed, and posts them to base + "auth". False, with
    // nothing sent and nothing changed, when either is longer than the window
    // allows. A request that cannot start is answered like a transport error.
    bool SendLogin(const std::string& account, const std::string& password);
    // Posts the one-time password to base + "otpAuth". False, with nothing
    // sent, when the request body would not fit the transport's limit.
    bool SendOneTimePassword(const std::string& userId, const std::string& token, const std::string& otp);

    // Stops every later call of the sink, also for a request still running.
    void Detach();

    int LoginResult() const { return loginResult_; }
    int OtpResult() const { return otpResult_; }
    // Whether the service accepted the last one-time password.
    bool OtpAccepted() const { return otpAccepted_; }
    void ResetLoginResult() { loginResult_ = kNoResult; }
    void ResetOtpResult() { otpResult_ = kNoResult; }

private:
    enum class Request { Login, OneTimePassword };

    void Post(Request request, const char* endpoint, const std::string& body);
    int OnAccess(const Mirev::Http::AccessInfo& info);
    void Answer(int code);
    int Evaluate();

    AuthAnswerSink& sink_;
    std::string baseUrl_;
    Mirev::SmartPointer::SharedPtr<Mirev::Http::HttpAccess> access_;

    // Written before a request starts, then only by its notifications.
    Request request_ = Request::Login;
    std::string received_;

    std::atomic<int> loginResult_{kNoResult};
    std::atomic<int> otpResult_{kNoResult};
    std::atomic<bool> otpAccepted_{false};
};
