/*
 * Reads a password from standard input, sends one login through AuthClient, and blocks until the
 * client signals through its AuthAnswerSink that the answer has been evaluated. AnswerWait is that
 * sink. PostAuthAnswer sets a flag under a mutex and notifies, and Wait returns once the flag is
 * set, so a post that arrives before Wait is called is not lost. Then the result code and the
 * fields of the Login() session are printed.
 */
#include "LoginCommand.h"

#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "ExitCodes.h"
#include "auth/AuthClient.h"
#include "auth/LoginSession.h"

namespace zarntool {
namespace {

// Wakes the main thread when the client has evaluated the answer.
class AnswerWait final : public AuthAnswerSink {
public:
    void PostAuthAnswer() override
    {
        std::lock_guard guard(lock_);
        answered_ = true;
        changed_.notify_all();
    }

    void Wait()
    {
        std::unique_lock guard(lock_);
        // The predicate covers spurious wakeups and an answer that came before the wait began.
        changed_.wait(guard, [this] { return answered_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool answered_ = false;
};

}  // namespace

int RunLogin(const std::string& baseUrl, const std::string& account)
{
    std::string password;
    // Only the first line is used; a trailing CR is removed, so CRLF input works.
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();

    AnswerWait wait;
    AuthClient client(wait, baseUrl);
    // The transport's time-outs end every request, so the wait ends too.
    if (!client.SendLogin(account, password)) {
        std::fprintf(stderr, "zarntool login: account and password are limited to %zu characters each\n",
                     AuthClient::kMaxFieldCharacters);
        return kExitFailure;
    }
    wait.Wait();
    const int code = client.LoginResult();
    std::printf("result: %d\nuserId: %s\notpRequired: %s\n", code, Login().userId.c_str(),
                Login().otpRequired ? "yes" : "no");
    return code == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace zarntool
