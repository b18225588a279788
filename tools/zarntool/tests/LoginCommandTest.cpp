// `zarntool login` against a local HTTPS authentication service whose
// certificate the program trusts through ZARN_CA_FILE.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AuthService.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TestCertificateAuthority.h"

using testsupport::AuthService;
using testsupport::ChildProcess;

namespace {

// The token in every successful login answer; the test checks that it shows in neither stdout nor
// stderr.
constexpr const char* kToken = "TOKEN-never-printed";

// Members are built in declaration order, so the authority exists before the service takes its
// certificate and key files. SetUp then points the program at that authority and scripts one
// answer per account.
class LoginCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program trusts the local service's certificate only through this CA file.
        environment.Set("ZARN_CA_FILE", authority.CaFile());
        // Both lower and upper case proxy variables are removed so that the request goes straight
        // to the local service.
        for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            environment.Unset(proxy);
        // Adds the suppressions file set at build time; print_suppressions=0 keeps the list of
        // matched suppressions out of stderr, which the tests search.
        environment.Set("LSAN_OPTIONS", "print_suppressions=0:suppressions=" ZARNTOOL_LSAN_SUPPRESSIONS);
        // "player" succeeds with a token and requires OTP, so the expected output ends with
        // "otpRequired: yes".
        service.SetLoginAnswer("player", {200, std::string(R"({"result":0,"userId":"u-77","token":")") + kToken +
                                                   R"(","otpRequired":true})"});
        service.SetLoginAnswer("relaxed", {200, std::string(R"({"result":0,"userId":"u-78","token":")") + kToken +
                                                    R"(","otpRequired":false})"});
        // "locked" answers only a nonzero result with no userId or token; its case expects exit
        // code 1, an empty userId and "otpRequired: no".
        service.SetLoginAnswer("locked", {200, R"({"result":5003})"});
    }

    // Runs the program with `input` as its standard input.
    ChildProcess::Result Run(const std::string& account, const std::string& input)
    {
        // $0 is the program path and $1 to $3 are the input, URL and account, so each value
        // reaches printf or the program as one argument with no quoting. printf '%s' writes the
        // input exactly and adds no line end. The program is the last command of the pipeline, so
        // its exit code is the result's.
        return ChildProcess::Run({"sh", "-c", "printf '%s' \"$1\" | exec \"$0\" login \"$2\" \"$3\"", ZARNTOOL_PATH,
                                  input, service.BaseUrl(), account});
    }

    testsupport::TestCertificateAuthority authority;
    testsupport::ScopedEnvironment environment;
    AuthService service{authority.ServerCertificateFile(), authority.ServerKeyFile()};
};

TEST_F(LoginCommand, PrintsTheOutcomeButNeverTheTokenOrPassword)
{
    // The password is the first input line without "\r\n" or "\n". In the first case the second
    // line must not be sent, and in the last case the input has no line end at all. The body is
    // the JSON the service must get, with inner quotes escaped.
    const struct {
        std::string account;
        std::string input;
        std::string password;  // the first line without its end
        std::string body;      // as the service must receive it
        int exitCode;
        std::string out;
    } cases[] = {
        {"player", "pass \"wörd\"\r\nsecond line\n", "pass \"wörd\"",
         R"({"id":"player","password":"pass \"wörd\""})", 0, "result: 0\nuserId: u-77\notpRequired: yes\n"},
        {"relaxed", "pass-wörd\n", "pass-wörd", R"({"id":"relaxed","password":"pass-wörd"})", 0,
         "result: 0\nuserId: u-78\notpRequired: no\n"},
        {"locked", "pass-wörd", "pass-wörd", R"({"id":"locked","password":"pass-wörd"})", 1,
         "result: 5003\nuserId: \notpRequired: no\n"},
    };
    for (const auto& c : cases) {
        const auto result = Run(c.account, c.input);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.account << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.account;
        // Both secrets are searched for in both streams, whatever the exit code.
        for (const std::string& secret : {std::string(kToken), c.password}) {
            EXPECT_EQ(result.out.find(secret), std::string::npos) << c.account;
            EXPECT_EQ(result.err.find(secret), std::string::npos) << c.account;
        }
        // Requests pile up across cases, so only the last one belongs to this case.
        const auto requests = service.Requests();
        // ASSERT ends the test here, before back() could be called on an empty list.
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().body, c.body);
    }
}

TEST_F(LoginCommand, OverlongAccountFailsWithoutARequest)
{
    // 33 characters is one more than the 32 that the error message names.
    const auto result = Run(std::string(33, 'a'), "pw\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("32 characters"), std::string::npos) << result.err;
    // The length is refused before the service is contacted.
    EXPECT_TRUE(service.Requests().empty());
}

}  // namespace
