#include "auth/AuthClient.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>

#include "auth/JsonQuoted.h"
#include "auth/LoginSession.h"
#include "host/Deployment.h"
#include "http/HttpSession.h"
#include "json/Reader.h"
#include "platform/HttpErrors.h"

using Mirev::Http::HttpAccess;
using Mirev::Http::HttpSession;
using Mirev::Http::AccessInfo;
using Mirev::SmartPointer::SharedPtr;

namespace {

constexpr const char* kUserAgent = "ZARN Launcher";
constexpr const char* kJsonHeader = "Content-Type: application/json; charset=utf-8";
// The service answers in a few hundred bytes. Anything far longer is not its
// answer, and would otherwise be held in memory whole.
constexpr size_t kMaxAnswerBytes = 1 << 20;

// Appends a piece of the answer, keeping at most one byte past the limit: an
// answer that long is refused, so the rest need not be held.
void Keep(std::string& received, const Mirev::Http::AccessInfo& info)
{
    if (info.size <= 0)
        return;
    const size_t room = kMaxAnswerBytes + 1 - std::min(received.size(), kMaxAnswerBytes + 1);
    received.append(static_cast<const char*>(info.data), std::min(static_cast<size_t>(info.size), room));
}

// Characters as the window counts them: UTF-8 sequences, not bytes.
size_t CharacterCount(const std::string& text)
{
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The service's "result" as an int, truncated toward zero. Numbers of a
// document are finite or infinite, never NaN; outside int's range the
// conversion would be undefined.
int ResultCode(double value)
{
    const double clamped = std::clamp(std::trunc(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
    return static_cast<int>(clamped);
}

}  // namespace

std::string AuthClient::DefaultBaseUrl()
{
    return "https://" + CurrentDeployment().authHost + "/auth/v1/";
}

AuthClient::AuthClient(AuthAnswerSink& sink, const std::string& baseUrl) : sink_(sink), baseUrl_(baseUrl)
{
    SharedPtr<HttpSession> session(new HttpSession(HttpSession::kAsynchronous, false));
    session->SetUserAgent(kUserAgent);
    access_ = SharedPtr<HttpAccess>(new HttpAccess(session, std::string(), kReceiveBufferSize));
    access_->SetHeaders(kJsonHeader);
    access_->SetBodyLimit(kMaxAnswerBytes);
    access_->SetCallback([this](AccessInfo info) { return OnAccess(info); });
}

AuthClient::~AuthClient()
{
    Detach();
}

void AuthClient::Detach()
{
    // Waits for a notification in progress; a running request keeps the
    // access object alive but reaches nothing of ours.
    access_->SetCallback({});
}

void AuthClient::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs)
{
    access_->SetTimeouts(resolveMs, connectMs, sendMs, receiveMs);
}

bool AuthClient::SendLogin(const std::string& account, const std::string& password)
{
    if (CharacterCount(account) > kMaxFieldCharacters || CharacterCount(password) > kMaxFieldCharacters)
        return false;
    LoginSession& login = Login();
    login.account = account;
    login.password = password;
    login.userId.clear();
    login.sessionToken.clear();
    login.otpRequired = false;
    // Two fields of 32 characters stay far below the transport's body limit,
    // even with every character escaped.
    Post(Request::Login, "auth", "{\"id\":" + JsonQuoted(account) + ",\"password\":" + JsonQuoted(password) + "}");
    return true;
}

bool AuthClient::SendOneTimePassword(const std::string& userId, const std::string& token, const std::string& otp)
{
    const std::string body = "{\"userId\":" + JsonQuoted(userId) + ",\"token\":" + JsonQuoted(token) +
                             ",\"otp\":" + JsonQuoted(otp) + "}";
    // The transport would cut a longer body, and the service would refuse it.
    if (body.size() > HttpAccess::kMaxBodyLength)
        return false;
    otpAccepted_ = false;
    Post(Request::OneTimePassword, "otpAuth", body);
    return true;
}

void AuthClient::Post(Request request, const char* endpoint, const std::string& body)
{
    request_ = request;
    received_.clear();
    // Nothing to read until this request has its answer.
    (request == Request::Login ? loginResult_ : otpResult_) = kNoResult;
    access_->SetUrl((baseUrl_ + endpoint).substr(0, kMaxUrlLength));
    if (!access_->Post(body))
        Answer(kTransportBase + static_cast<int>(access_->LastRecord().value));
}

int AuthClient::OnAccess(const AccessInfo& info)
{
    switch (info.type) {
    case AccessInfo::kBufferFull:
        Keep(received_, info);
        break;
    case AccessInfo::kCompleted:
        Keep(received_, info);
        Answer(received_.size() > kMaxAnswerBytes ? kUnreadableAnswer : Evaluate());
        break;
    case AccessInfo::kError:
        // Cut off for its size, the answer was no answer the service gives.
        if (info.value == platform::http::kErrorResponseTooLarge) {
            Answer(kUnreadableAnswer);
            break;
        }
        [[fallthrough]];
    case AccessInfo::kHttpStatus:
        Answer(kTransportBase + static_cast<int>(info.value));
        break;
    default:
        break;
    }
    return 0;
}

void AuthClient::Answer(int code)
{
    (request_ == Request::Login ? loginResult_ : otpResult_) = code;
    // Every answer reaches the window, a service "result" of -1 included.
    sink_.PostAuthAnswer();
}

int AuthClient::Evaluate()
{
    try {
        json::Object answer;
        std::istringstream in(received_);
        json::Reader::Read(answer, in);
        const int code = ResultCode(static_cast<json::Number&>(answer["result"]).Value());
        if (code != 0)
            return code;
        if (request_ == Request::OneTimePassword) {
            otpAccepted_ = true;
            return 0;
        }
        // Read-only lookups: a missing member is an incomplete answer, and
        // what was read before it stays in the login.
        const json::Object& fields = answer;
        LoginSession& login = Login();
        try {
            login.userId = static_cast<const json::String&>(fields["userId"]).Value();
            login.sessionToken = static_cast<const json::String&>(fields["token"]).Value();
            login.otpRequired = static_cast<const json::Boolean&>(fields["otpRequired"]).Value();
        } catch (const json::Exception&) {
            return kIncompleteAnswer;
        }
        return 0;
    } catch (const json::Exception&) {
        return kUnreadableAnswer;
    }
}
