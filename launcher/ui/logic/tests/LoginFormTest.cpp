// The login form of the main window against a real HTTPS authentication
// service, with real settings files and the real OpenID hand-over.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

#include "MainDialogFixture.h"
#include "auth/AuthBaseUrl.h"
#include "host/Deployment.h"
#include "platform/InstanceLock.h"
#include "support/AuthService.h"
#include "support/Eventually.h"
#include "support/FaultServer.h"
#include "support/TestCertificateAuthority.h"

using testsupport::AuthService;
using testsupport::Eventually;
using Field = LoginFormLogic::Field;

namespace {

// The two answers differ only in otpRequired, which decides whether the one-time password step
// follows.
constexpr const char* kSuccess = R"({"result":0,"userId":"u1","token":"t1","otpRequired":false})";
constexpr const char* kOtpNeeded = R"({"result":0,"userId":"u1","token":"t1","otpRequired":true})";

// Adds a local HTTPS authentication service, signed by a test authority, to the main window
// fixture and points the deployment's auth host at it.
class LoginFormTest : public MainDialogFixture {
public:
    void SetUp() override
    {
        MainDialogFixture::SetUp();
        // The client is pointed at the test authority's certificate file so it accepts the local
        // service.
        environment.Set("ZARN_CA_FILE", authority.CaFile());
        for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            environment.Unset(proxy);
        // The deployment is process-wide and tests change authHost, so it is saved here and put
        // back in TearDown.
        savedDeployment = CurrentDeployment();
        CurrentDeployment().authHost = "127.0.0.1:" + std::to_string(service.Port());
    }

    void TearDown() override
    {
        MainDialogFixture::TearDown();
        CurrentDeployment() = savedDeployment;
    }

    LoginFormLogic& Form() { return Logic().Form(); }

    // Logs in and hands the answer to the form once it has arrived.
    void LogIn(const LoginFields& fields)
    {
        // Login answers on another thread: the count of answers is taken first, the loop waits for
        // it to grow, and only then is OnLoginAnswer run here.
        const int before = windows.answers;
        Form().Login(fields);
        ASSERT_TRUE(Eventually([&] { return windows.answers > before; }));
        Form().OnLoginAnswer();
    }

    void DebugFile(const std::string& text) { dir.WriteFile("documents/ORMA/ZARNORBIT/user_cloud.debug.zarn", text); }

    bool Enabled(MainControl control) { return Logic().Controls().Enabled(control); }
    bool Visible(MainControl control) { return Logic().Controls().Visible(control); }

    testsupport::TestCertificateAuthority authority;
    AuthService service{authority.ServerCertificateFile(), authority.ServerKeyFile()};
    Deployment savedDeployment;
};

TEST_F(LoginFormTest, EnterMovesToThePasswordAndLogsInOnlyInALaterSecond)
{
    // The rows run in order against one form, so each row depends on the Enter presses before it.
    // second sets the fake clock, and steps is what that press alone should record.
    struct Press {
        Field field;
        const char* account;
        const char* password;
        int64_t second;
        Steps steps;
    } presses[] = {
        {Field::kPassword, "a", "p", 100, {"click 1141"}},  // nothing remembered yet
        {Field::kAccount, "", "", 100, {}},
        {Field::kAccount, "a", "", 100, {"focus password"}},
        {Field::kPassword, "a", "p", 100, {}},  // the same key press
        {Field::kPassword, "a", "p", 101, {}},
        {Field::kPassword, "a", "", 102, {}},
        {Field::kPassword, "", "p", 102, {}},
        {Field::kPassword, "a", "p", 102, {"click 1141"}},
    };
    Logic().Initialize();
    for (const Press& press : presses) {
        SCOPED_TRACE(testing::Message() << press.second << " '" << press.account << "' '" << press.password << "'");
        windows.steps.clear();
        now = press.second;
        Form().OnEnter(press.field, press.account, press.password);
        EXPECT_EQ(windows.steps, press.steps);
    }
}

TEST_F(LoginFormTest, WithoutFilesTheFormIsEmptyAndTheDebugControlsHidden)
{
    // Without a settings or debug file the form starts empty, the debug-only controls stay hidden
    // and the base URL is the default.
    const LoginForm form = Logic().Initialize();
    EXPECT_EQ(form.account, "");
    EXPECT_FALSE(form.saveAccount);
    EXPECT_FALSE(Form().DebugSettingsLoaded());
    for (const MainControl control : {MainControl::kSavePassword, MainControl::kServerList, MainControl::kDebugSettings})
        EXPECT_FALSE(Visible(control)) << static_cast<int>(control);
    EXPECT_EQ(AuthBaseUrl(), AuthClient::DefaultBaseUrl());
}

TEST_F(LoginFormTest, TheDebugFileUnlocksPasswordServerListAndServer)
{
    // Target 3 in the settings file becomes serverIndex 3, and the password comes from the
    // credential store rather than from the file.
    dir.WriteFile("documents/ORMA/ZARNORBIT/user_cloud.zarn",
                  "Ini = { Login = { Account = \"player\", SaveAccount = true, SavePassword = true, Target = 3 } }\n");
    credentials.Save(kLoginPasswordStoreAccount, "kept password");
    // An empty server leaves the base URL as it was, replaced or not.
    for (const auto& [authUrl, expected] :
         {std::pair<std::string, std::string>{"", AuthClient::DefaultBaseUrl()},
          {"https://debug.example/auth/v1/", "https://debug.example/auth/v1/"},
          {"", "https://debug.example/auth/v1/"}}) {
        SCOPED_TRACE(authUrl);
        // A fresh logic object is needed so that Initialize reads the rewritten debug file again.
        logic.reset();
        DebugFile("Debug = { Settings = { EnableSavePassword = true, EnableCloudServerList = true, AuthURL = \"" +
                  authUrl + "\" } }\n");
        const LoginForm form = Logic().Initialize();
        EXPECT_EQ(form.account, "player");
        EXPECT_TRUE(form.saveAccount);
        EXPECT_EQ(form.password, "kept password");
        EXPECT_EQ(form.serverIndex, 3);
        for (const MainControl control :
             {MainControl::kSavePassword, MainControl::kServerList, MainControl::kDebugSettings})
            EXPECT_TRUE(Visible(control)) << static_cast<int>(control);
        EXPECT_EQ(AuthBaseUrl(), expected);
    }
}

// The settings file is the player's own, and players pass theirs around: only
// the debug file may unlock the debug controls or send the login elsewhere,
// also when it is there but sets nothing.
TEST_F(LoginFormTest, DebugKeysCountOnlyFromTheDebugFile)
{
    // The settings file itself carries every debug key, yet none of them may take effect from
    // there.
    dir.WriteFile("documents/ORMA/ZARNORBIT/user_cloud.zarn",
                  "Ini = { Login = { Account = \"player\", SaveAccount = true } }\n"
                  "Debug = { Settings = { EnableSavePassword = true, EnableCloudServerList = true,"
                  " AuthURL = \"https://elsewhere.example/auth/v1/\" } }\n");
    for (const bool debugFile : {false, true}) {
        SCOPED_TRACE(debugFile);
        logic.reset();
        // The second pass adds a debug file that holds only a comment: it shows the debug settings
        // control but unlocks nothing else.
        if (debugFile)
            DebugFile("-- nothing switched on\n");
        const LoginForm form = Logic().Initialize();
        EXPECT_EQ(form.account, "player");
        EXPECT_EQ(Visible(MainControl::kDebugSettings), debugFile);
        EXPECT_FALSE(Visible(MainControl::kSavePassword));
        EXPECT_FALSE(Visible(MainControl::kServerList));
        EXPECT_EQ(AuthBaseUrl(), AuthClient::DefaultBaseUrl());
    }
}

TEST_F(LoginFormTest, ASuccessfulLoginReachesTheLoggedInViewAndKeepsTheAccount)
{
    service.SetLoginAnswer("player", {200, kSuccess});
    Logic().Initialize();
    windows.steps.clear();

    // The password contains quotes, so the request body below also checks the JSON escaping.
    Form().Login({"player", "pass \"word\"", true, false, -1});
    EXPECT_EQ(windows.steps, Steps{"connecting"});
    // While the request is in flight these controls stay off, so no second login or other action
    // can start.
    for (const MainControl control : {MainControl::kAccount, MainControl::kLogin, MainControl::kFileCheck,
                                      MainControl::kConfig, MainControl::kPlayerSite})
        EXPECT_FALSE(Enabled(control)) << static_cast<int>(control);
    ASSERT_TRUE(Eventually([&] { return windows.answers > 0; }));
    Form().OnLoginAnswer();

    EXPECT_EQ(windows.steps[1], "answer arrived");
    EXPECT_EQ(Logic().View(), MainDialogLogic::kLoggedInView);
    EXPECT_EQ(Login().userId, "u1");
    EXPECT_EQ(Login().sessionToken, "t1");
    EXPECT_TRUE(Enabled(MainControl::kLogin));
    // After the answer is handled the client's result is reset, so the next answer is not mistaken
    // for this one.
    EXPECT_EQ(Form().Client()->LoginResult(), AuthClient::kNoResult);
    EXPECT_TRUE(ui.messages.empty());

    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/auth/v1/auth");
    EXPECT_EQ(requests[0].body, R"({"id":"player","password":"pass \"word\""})");
    // The account is saved because the third field is true, but no part of the password may reach
    // the settings file.
    const std::string saved = testsupport::ReadWholeFile(dataDirectory + "user_cloud.zarn");
    EXPECT_NE(saved.find("\"player\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("word"), std::string::npos) << saved;
}

// One row per kind of answer: steps follow the two steps every login records, shown is compared
// with Shown(), warningEnd is how the single warning must end, and view is the number View() must
// return.
struct Answer {
    const char* name;
    AuthService::Answer answer;
    std::function<void(LoginFormTest&)> arrange;
    Steps steps;  // after "connecting", "answer arrived"
    std::vector<int> shown;
    const char* warningEnd;
    int view;
};

// Lets gtest print a failing row by its name.
std::ostream& operator<<(std::ostream& out, const Answer& answer)
{
    return out << answer.name;
}

// The lock member lets an arrange step hold an instance lock for the rest of the case.
class LoginAnswers : public LoginFormTest, public ::testing::WithParamInterface<Answer> {
public:
    std::optional<platform::InstanceLock> lock;
};

// Built once from the deployment's launcher site host, the only field read here, before any SetUp
// changes authHost.
const std::string kLoggedIn = "page https://" + CurrentDeployment().launcherSiteHost + "/vur/01/";

// Error answers end in one warning with their code and stay on view 0. An accepted one-time
// password opens the page and reaches view 1. A held instance lock turns a successful answer into
// message 125 or 611 with no page step.
const Answer kAnswers[] = {
    {"Refused", {200, R"({"result":5001})"}, {}, {}, {0}, "(A5001)", 0},
    {"ServerError", {500, "oops"}, {}, {}, {0}, "(A8500)", 0},
    {"NotJson", {200, "<html></html>", "text/html"}, {}, {}, {0}, "(A9000)", 0},
    {"OtpAccepted", {200, kOtpNeeded}, [](auto& f) { f.windows.otpAccepted = true; }, {"otp", kLoggedIn}, {}, "", 1},
    {"OtpAbandoned", {200, kOtpNeeded}, {}, {"otp"}, {}, "", 0},
    {"GameRuns", {200, kSuccess}, [](auto& f) { static_cast<LoginAnswers&>(f).lock.emplace("zarn"); }, {}, {125}, "",
     0},
    {"CloudClientRuns", {200, kSuccess}, [](auto& f) { static_cast<LoginAnswers&>(f).lock.emplace("ZOZEZUZA"); }, {},
     {611}, "", 0},
};

TEST_P(LoginAnswers, LeadToTheirNextStep)
{
    const Answer& answer = GetParam();
    service.SetLoginAnswer("player", answer.answer);
    if (answer.arrange)
        answer.arrange(*this);
    Logic().Initialize();
    windows.steps.clear();

    LogIn({"player", "pw", false, false, -1});
    Steps steps{"connecting", "answer arrived"};
    steps.insert(steps.end(), answer.steps.begin(), answer.steps.end());
    EXPECT_EQ(windows.steps, steps);
    EXPECT_EQ(Shown(), answer.shown);
    // Rows with an empty warningEnd skip the warning checks.
    if (*answer.warningEnd) {
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.kinds[0], testui::RecordingUi::Kind::Warning);
        EXPECT_TRUE(ui.messages[0].text.ends_with(answer.warningEnd)) << ui.messages[0].text;
    }
    EXPECT_EQ(Logic().View(), answer.view);
    // Every answer, good or bad, must give the login button back and clear the client's result.
    EXPECT_TRUE(Enabled(MainControl::kLogin));
    EXPECT_EQ(Form().Client()->LoginResult(), AuthClient::kNoResult);
}

INSTANTIATE_TEST_SUITE_P(LoginForm, LoginAnswers, ::testing::ValuesIn(kAnswers),
                         CaseName());

// An update inside the window keeps File check and Start off; a login that
// ends meanwhile must not give them back, or File check would delete the
// engine's cache and run a second engine on the same files.
TEST_F(LoginFormTest, ALoginAnswerDuringAnUpdateInsideTheWindowKeepsTheUpdateAlone)
{
    // The stalled list keeps the in-window update running for as long as the case needs.
    testsupport::FaultServer slow;
    slow.SetRoute("/patchlist_prologue.txt", {.status = 200, .body = "x", .stallBeforeHeadersMs = 60000});
    Config().management.Overwrite("PatchURL", slow.BaseUrl());
    Config().management.Overwrite("MasterURL", slow.BaseUrl());
    LocalVersion("0.9\n");
    // As in FirstTickLeftOutdated, the blanks keep the version different after the update window,
    // so the first poll starts the in-window update.
    ServerVersion(" 1.0 \n");
    service.SetLoginAnswer("player", {200, kSuccess});
    Logic().Initialize();
    Logic().OnTimer(MainDialogLogic::kPollTimer);
    ASSERT_TRUE(Logic().Updating());

    LogIn({"player", "secret", false, false, -1});
    EXPECT_EQ(Logic().View(), MainDialogLogic::kLoggedInView);
    EXPECT_FALSE(Enabled(MainControl::kFileCheck));
    EXPECT_FALSE(Enabled(MainControl::kStart));
    EXPECT_TRUE(Enabled(MainControl::kConfig));
    EXPECT_TRUE(Enabled(MainControl::kLogin));

    windows.steps.clear();
    // File check is refused while the update runs, so no window opens.
    Logic().FileCheck();
    EXPECT_EQ(windows.steps, Steps{}) << "no file check window beside the running update";
    EXPECT_TRUE(Logic().Updating());
    // The logic, and with it the engine, goes away before the stalled server stops.
    logic.reset();
    slow.Stop();
}

TEST_F(LoginFormTest, SavedValuesFollowTheBoxesAndTheServerList)
{
    service.SetLoginAnswer("player", {200, kSuccess});
    DebugFile("Debug = { Settings = { EnableCloudServerList = true, AuthURL = \"" + service.BaseUrl() + "\" } }\n");
    // Nothing listens on port 1, so only the debug file's AuthURL can reach the service.
    CurrentDeployment().authHost = "127.0.0.1:1";  // the debug file's server must win
    Logic().Initialize();

    // serverIndex 2 picks "b_master" from the server list and is saved as Target 2. saveAccount
    // false stores an empty account.
    LogIn({"player", "pw", false, false, 2});
    EXPECT_EQ(Logic().View(), MainDialogLogic::kLoggedInView);
    EXPECT_EQ(Login().cloudServer, "b_master");
    const std::string saved = testsupport::ReadWholeFile(dataDirectory + "user_cloud.zarn");
    EXPECT_NE(saved.find("Account = \"\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("SaveAccount = false"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Target = 2"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Password"), std::string::npos) << saved;
}

// The base URL is read when the login is sent, not when the form starts, so a replacement made
// after Initialize still takes effect.
TEST_F(LoginFormTest, ALoginGoesToTheBaseUrlTheCloudLoginReplacedAfterTheFormStarted)
{
    service.SetLoginAnswer("player", {200, kSuccess});
    CurrentDeployment().authHost = "127.0.0.1:1";  // nothing answers there
    Logic().Initialize();
    // As the cloud login's debug file does, for the rest of the process.
    ReplaceAuthBaseUrl(service.BaseUrl());

    LogIn({"player", "pw", false, false, -1});
    EXPECT_EQ(Logic().View(), MainDialogLogic::kLoggedInView);
    EXPECT_EQ(service.Requests().size(), 1u);
    EXPECT_TRUE(ui.messages.empty());
}

// An OpenID token logs in without the service, and a held instance lock stops it with message 611
// and the login view.
TEST_F(LoginFormTest, AnOpenIdTokenLogsInWithoutTheService)
{
    Logic().Initialize();
    // The lock pass runs first. The lock is released at the end of each pass, so the second pass
    // logs in with a new token.
    for (const bool cloudRuns : {true, false}) {
        SCOPED_TRACE(cloudRuns);
        Form().LoginWithProvider(OpenIDManager::kLine, {});
        OpenIDManager().WriteCallback("cis-oidc://cb?result=0&authToken=tok");
        windows.steps.clear();
        openId->Poll();
        ASSERT_EQ(windows.steps, Steps{"click 1141"});
        std::optional<platform::InstanceLock> cloud;
        if (cloudRuns)
            cloud.emplace("ZOZEZUZA");

        ui.Clear();
        Form().Login({});
        EXPECT_EQ(Shown(), cloudRuns ? std::vector<int>{611} : std::vector<int>{});
        EXPECT_EQ(openId->TokenReady(), !cloudRuns);
        EXPECT_EQ(Logic().View(), cloudRuns ? MainDialogLogic::kLoginView : MainDialogLogic::kLoggedInView);
    }
    EXPECT_TRUE(service.Requests().empty());
}

// kind is what openId->Kind() must return after the press; click is the step a successful callback
// records, or empty for none.
struct OpenIdButton {
    const char* name;
    std::function<void(LoginFormTest&)> arrange;
    std::function<void(LoginFormLogic&)> press;
    Steps steps;
    int kind;            // the login begun, or 0
    const char* click;   // what a successful callback presses
};

std::ostream& operator<<(std::ostream& out, const OpenIdButton& button)
{
    return out << button.name;
}

class OpenIdButtons : public LoginFormTest, public ::testing::WithParamInterface<OpenIdButton> {};

// Both flags are set together, as the Steam rows expect.
void Steam(LoginFormTest& f)
{
    f.flags.overseas = f.flags.steam = true;
}

const auto kLine = [](LoginFormLogic& form) { form.LoginWithProvider(OpenIDManager::kLine, {}); };
const auto kTwitter = [](LoginFormLogic& form) { form.LoginWithProvider(OpenIDManager::kTwitter, {}); };
const auto kSelect = [](LoginFormLogic& form) { form.OpenIdSelect(); };
const auto kRepeat = [](LoginFormLogic& form) { form.OpenIdStart(); };

// Direct provider buttons lead to click 1141, while the select and repeat paths lead to click
// 1137. The Steam, bare mode, back and never-chosen rows begin no login, and a poll after them
// records nothing.
const OpenIdButton kButtons[] = {
    {"Line", {}, kLine, {}, 1, "click 1141"},
    {"Twitter", {}, kTwitter, {}, 2, "click 1141"},
    {"LineOnSteam", Steam, kLine, {}, 0, ""},
    {"TwitterInBareMode", [](auto& f) { f.flags.bareMode = true; }, kTwitter, {}, 0, ""},
    {"SelectTwitter", [](auto& f) { f.windows.openIdChoice = 2; }, kSelect, {"openid select"}, 2, "click 1137"},
    {"SelectBack", {}, kSelect, {"openid select"}, 0, ""},
    {"SelectOnSteam", [](auto& f) { Steam(f); f.windows.openIdChoice = 1; }, kSelect, {}, 0, ""},
    {"RepeatOnSteam", [](auto& f) { Steam(f); Settings().WriteInt(SettingKeys::kOpenIdKind, 1); }, kRepeat, {}, 1,
     "click 1137"},
    {"RepeatNeverChosen", Steam, kRepeat, {}, 0, ""},
    {"RepeatInJapan", [](auto&) { Settings().WriteInt(SettingKeys::kOpenIdKind, 1); }, kRepeat, {}, 0, ""},
};

TEST_P(OpenIdButtons, BeginTheLoginTheEditionAllows)
{
    const OpenIdButton& button = GetParam();
    if (button.arrange)
        button.arrange(*this);
    Logic().Initialize();
    windows.steps.clear();

    // The press is checked first. A callback written afterwards shows whether a login was really
    // begun, through what Poll clicks.
    button.press(Form());
    EXPECT_EQ(windows.steps, button.steps);
    EXPECT_EQ(openId->Kind(), button.kind);
    OpenIDManager().WriteCallback("cis-oidc://cb?result=0&authToken=tok");
    windows.steps.clear();
    openId->Poll();
    EXPECT_EQ(windows.steps, *button.click ? Steps{button.click} : Steps{});
    EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(LoginForm, OpenIdButtons, ::testing::ValuesIn(kButtons),
                         CaseName());

TEST_F(LoginFormTest, OpenIdLoginsWaitForTheEndOfMaintenance)
{
    // With maintenance on, each of the three OpenID entry points must show 210 and begin nothing.
    Config().management.Insert("IsInMaintenance", "1");
    // A choice is set so that OpenIdSelect would begin a login if maintenance allowed it.
    windows.openIdChoice = 1;
    Logic().Initialize();
    Form().LoginWithProvider(OpenIDManager::kLine, {});
    Form().OpenIdSelect();
    // Flags and the saved kind change before OpenIdStart so that its repeat path would otherwise
    // begin kind 1.
    flags.overseas = flags.steam = true;
    Settings().WriteInt(SettingKeys::kOpenIdKind, 1);
    Form().OpenIdStart();
    EXPECT_EQ(Shown(), (std::vector<int>{210, 210, 210}));
    EXPECT_EQ(openId->Kind(), OpenIDManager::kNone);
}

}  // namespace
