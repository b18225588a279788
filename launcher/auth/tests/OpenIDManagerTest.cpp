// The OpenID hand-over through real shared memory, with the settings store
// writing a real user.zarn.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../src/CallbackUrl.h"
#include "../src/Utf16Text.h"
#include "auth/OpenIDManager.h"
#include "settings/UserSettings.h"
#include "testui/RecordingUi.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::ReadWholeFile;
using testui::RecordingUi;
using testsupport::ScopedEnvironment;
using testsupport::TemporaryDirectory;

namespace {

// ParseCallbackUrl reads only after the first '?' and stops at a second one. The first occurrence
// of a repeated key wins, and a value ends at '&' or a further '='. A missing result gives -1, an
// empty one 0, and "12abc" gives 12. A missing token gives an empty string, and nothing is
// percent-decoded.
TEST(CallbackUrl, ReadsResultAndTokenByTheLauncherRules)
{
    struct Case {
        const char* url;
        int result;
        const char* token;
    } cases[] = {
        {"cis-oidc://cb?result=0&authToken=abc", 0, "abc"},
        {"cis-oidc://cb?authToken=abc&result=103", 103, "abc"},
        {"cis-oidc://cb", -1, ""},                                  // no "?": no keys at all
        {"cis-oidc://cb?", -1, ""},
        {"cis-oidc://cb?result=0&authToken=a=b", 0, "a"},           // the value ends at a further "="
        {"cis-oidc://cb?result=0?authToken=x", 0, ""},              // a second "?" ends the query
        {"cis-oidc://cb?result=0&authToken=%41%3D", 0, "%41%3D"},   // no percent-decoding
        {"cis-oidc://cb?result=5&result=0&authToken=t", 5, "t"},    // the first of a repeated key counts
        {"cis-oidc://cb?authToken=first&authToken=second&result=0", 0, "first"},
        {"cis-oidc://cb?result=&authToken=t", 0, "t"},
        {"cis-oidc://cb?result=12abc&&&authToken", 12, ""},
    };
    for (const Case& c : cases) {
        const CallbackResult answer = ParseCallbackUrl(c.url);
        EXPECT_EQ(answer.result, c.result) << c.url;
        EXPECT_EQ(answer.token, c.token) << c.url;
    }
}

// The round trip must keep the empty string, ASCII and a four-byte character that needs a
// surrogate pair. Broken input in either direction becomes U+FFFD.
TEST(Utf16Text, RoundTripsAndReplacesBrokenSequences)
{
    for (const std::string text : {"", "cis-oidc://cb?result=0", "ログイン\xF0\x9F\x98\x80"})
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
    // The literal is split so that 'b' is not read as a further hex digit of \xFF.
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD");  // overlong "/"
    // A lone high surrogate turns into the three UTF-8 bytes of U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
}

// Runs the browser window the way the real one behaves: it opens, and the
// test decides when a callback arrives.
class FakeBrowser final : public OpenIdBrowser {
public:
    explicit FakeBrowser(OpenIDManager& manager) : manager_(manager) {}
    // Records each URL and reports the window open at once. It never closes by itself, so the
    // tests call BrowserDestroyed or TickUntilBrowserCloses when they want it gone.
    void Run(const std::string& url) override
    {
        urls.push_back(url);
        manager_.BrowserOpened();
    }
    std::vector<std::string> urls;

private:
    OpenIDManager& manager_;
};

class OpenIdHandOver : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    ScopedEnvironment environment;
    RecordingUi ui;
    std::unique_ptr<OpenIDManager> manager;
    std::shared_ptr<FakeBrowser> browser;
    // Counts calls of the continue callback handed to Start; a finished login calls it once.
    int clicks = 0;

    void SetUp() override
    {
        // Points the platform's shared memory at the temporary directory, so each test gets its
        // own block.
        environment.Set("XDG_RUNTIME_DIR", dir.Path());
        // Writing a file creates the documents folder that the settings directory sits under.
        dir.WriteFile("documents/keep", "");
        Settings().SetDirectories(dir / "game", dir / "documents/ZARN");
        Settings().SetCredentialStore(std::make_shared<MemoryCredentialStore>());
        Settings().LoadSettings();
        manager = std::make_unique<OpenIDManager>();
        browser = std::make_shared<FakeBrowser>(*manager);
        manager->SetBrowser(browser);
        manager->SetProviderUrls("https://oidc.test/auth/v1/auth?idp=line_id", "https://oidc.test/auth/v1/auth?idp=twitter");
        // The tests below all depend on the manager having mapped the shared block.
        ASSERT_TRUE(manager->Mapped());
    }

    void StartLogin(int kind)
    {
        manager->Start(kind, [this] { ++clicks; });
    }

    // What the desktop's second launcher process does.
    static void Callback(const std::string& url)
    {
        // A separate manager writes into the same named block, as a second launcher process
        // started by the desktop would.
        OpenIDManager second;
        second.WriteCallback(url);
    }

    // The main window's timer ticks, with the browser window's timer between.
    void TickUntilBrowserCloses()
    {
        // The first Poll moves a seen result to kResultSeen. BrowserTimerTick then reports that
        // the window should close, and the second Poll, after BrowserDestroyed, delivers the token
        // or shows the error.
        manager->Poll();
        if (manager->BrowserTimerTick())
            manager->BrowserDestroyed();
        manager->Poll();
    }
};

TEST_F(OpenIdHandOver, LineSuccessSavesTheKindClicksContinueAndKeepsTheToken)
{
    StartLogin(OpenIDManager::kLine);
    ASSERT_EQ(browser->urls, std::vector<std::string>{"https://oidc.test/auth/v1/auth?idp=line_id"});
    EXPECT_EQ(manager->State(), OpenIDManager::kWindowOpen);

    Callback("cis-oidc://callback?result=0&authToken=T0K3N");
    manager->Poll();
    // A result seen while the window is open is held until the window is gone, so the token and
    // the click wait.
    EXPECT_EQ(manager->State(), OpenIDManager::kResultSeen);  // the window closes first
    EXPECT_FALSE(manager->TokenReady());
    EXPECT_EQ(clicks, 0);

    TickUntilBrowserCloses();
    EXPECT_TRUE(manager->TokenReady());
    EXPECT_EQ(manager->Token(), "T0K3N");
    EXPECT_EQ(clicks, 1);
    // Success writes the login kind into user.zarn at once, and the settings are no longer marked
    // modified.
    EXPECT_NE(ReadWholeFile(dir / "documents/ZARN/user.zarn").find("OpenIDKind = 1"), std::string::npos);
    EXPECT_FALSE(Settings().IsModified());
    EXPECT_TRUE(ui.All().empty());

    // ConsumeToken resets both the kind and the token, so a later login starts empty.
    manager->ConsumeToken();
    EXPECT_EQ(manager->Kind(), OpenIDManager::kNone);
    EXPECT_TRUE(manager->Token().empty());
}

TEST_F(OpenIdHandOver, FailuresShowError108WithTheResultExceptCancel)
{
    struct Case {
        const char* url;
        const char* detail;  // nullptr: nothing shown
    } cases[] = {
        {"cis-oidc://cb?result=0", "(result=0)"},
        {"cis-oidc://cb?result=0&authToken=", "(result=0)"},
        {"cis-oidc://cb?result=5&authToken=x", "(result=5)"},
        {"cis-oidc://cb", "(result=-1)"},
        {"cis-oidc://cb?result=103", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The recorded messages are cleared per case. clicks is never reset, which works because
        // no case may raise it.
        ui.Clear();
        StartLogin(OpenIDManager::kTwitter);
        Callback(c.url);
        TickUntilBrowserCloses();
        EXPECT_FALSE(manager->TokenReady());
        EXPECT_EQ(clicks, 0);
        const auto shown = ui.All();
        if (!c.detail) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        // Every shown failure uses error code 108, text 613 and caption 129. The text ends with
        // the result in brackets followed by "[No.108]".
        EXPECT_EQ(shown[0].message.errorCode, 108);
        EXPECT_EQ(shown[0].message.textNumber, 613);
        EXPECT_EQ(shown[0].message.captionNumber, 129);
        EXPECT_NE(shown[0].message.text.find(std::string("\n") + c.detail + "\n[No.108]"), std::string::npos)
            << shown[0].message.text;
    }
}

TEST_F(OpenIdHandOver, ACallbackWithoutALoginWaitsForTheNextStartWhichClearsIt)
{
    // With no login started, Poll leaves the callback in the shared block.
    Callback("cis-oidc://cb?result=0&authToken=early");
    manager->Poll();
    EXPECT_FALSE(manager->TokenReady());

    // Start clears whatever was waiting, so only a callback written after it can give a token.
    StartLogin(OpenIDManager::kLine);  // clears the flag: the early URL is dropped
    manager->BrowserDestroyed();       // the player closed the window
    manager->Poll();
    EXPECT_FALSE(manager->TokenReady());

    Callback("cis-oidc://cb?result=0&authToken=late");
    manager->Poll();
    EXPECT_TRUE(manager->TokenReady());
    EXPECT_EQ(manager->Token(), "late");
}

TEST_F(OpenIdHandOver, ASecondCallbackIsNotReadWhileTheWindowIsOpen)
{
    StartLogin(OpenIDManager::kLine);
    // While the window is open, Poll does not read a new callback. The later URL overwrites the
    // earlier one in the block, so "two" is the one delivered once the window closes.
    Callback("cis-oidc://cb?result=0&authToken=one");
    manager->Poll();
    Callback("cis-oidc://cb?result=0&authToken=two");
    manager->Poll();
    manager->Poll();
    EXPECT_FALSE(manager->TokenReady());
    EXPECT_TRUE(manager->BrowserTimerTick());
    manager->BrowserDestroyed();
    manager->Poll();
    EXPECT_EQ(manager->Token(), "two");
}

// Any process of the user can map the block: a token must not stay there
// once the launcher has it, nor after a start has dropped it unread.
TEST_F(OpenIdHandOver, TheSharedMemoryKeepsNoTokenOnceReadOrDropped)
{
    // Maps the block independently of the manager and reads its kUrlCharacters UTF-16 units as
    // text.
    const auto sharedText = [] {
        const auto memory = platform::SharedMemory::Open(OpenIDManager::kSharedMemoryName,
                                                         OpenIDManager::kSharedMemorySize);
        const auto* url = static_cast<const char16_t*>(memory->Data());
        return Utf16ToUtf8(std::u16string(url, url + OpenIDManager::kUrlCharacters));
    };
    // An all-zero buffer converts to the same number of NUL bytes.
    const std::string wiped(OpenIDManager::kUrlCharacters, '\0');

    StartLogin(OpenIDManager::kLine);
    manager->BrowserDestroyed();
    Callback("cis-oidc://cb?result=0&authToken=SECRET-1");
    ASSERT_NE(sharedText().find("SECRET-1"), std::string::npos);
    manager->Poll();
    ASSERT_EQ(manager->Token(), "SECRET-1");
    // Reading the token zeroes the whole URL buffer.
    EXPECT_EQ(sharedText(), wiped);

    manager->ConsumeToken();
    // With no login waiting, the URL stays in the block until the next Start wipes it.
    Callback("cis-oidc://cb?result=0&authToken=SECRET-2");  // nobody waits for it
    manager->Poll();
    EXPECT_NE(sharedText().find("SECRET-2"), std::string::npos) << "kept for the next start";
    StartLogin(OpenIDManager::kTwitter);
    EXPECT_EQ(sharedText(), wiped);
}

TEST_F(OpenIdHandOver, LongUrlsAreCutToTheSharedBuffer)
{
    StartLogin(OpenIDManager::kLine);
    manager->BrowserDestroyed();
    const std::string token(20000, 'x');
    Callback("cis-oidc://cb?result=0&authToken=" + token);
    manager->Poll();
    EXPECT_TRUE(manager->TokenReady());
    // The buffer keeps one of its kUrlCharacters units for the terminator, so the URL is cut to
    // kUrlCharacters - 1 units. The token is what remains after the prefix: the full 20000
    // characters do not fit.
    EXPECT_EQ(manager->Token().size(), OpenIDManager::kUrlCharacters - 1 - std::string("cis-oidc://cb?result=0&authToken=").size());
}

}  // namespace
