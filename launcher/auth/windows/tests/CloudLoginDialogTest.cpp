// The cloud login window against the stand-in authentication service over
// HTTPS, with real settings files, the real OpenID hand-over and a stand-in
// cloud client that is really started.

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/Configuration.h"
#include "app/GameLauncher.h"
#include "auth/AuthBaseUrl.h"
#include "auth/LoginDialogOpen.h"
#include "auth/LoginSession.h"
#include "auth/OpenIDManager.h"
#include "authwindows/CloudLoginDialog.h"
#include "authwindows/OneTimePasswordDialog.h"
#include "gui/ModalDriver.h"
#include "host/Deployment.h"
#include "host/TextTable.h"
#include "platform/InstanceLock.h"
#include "settings/UserSettings.h"
#include "support/AuthService.h"
#include "support/RecordingProgram.h"
#include "support/ScopedCurrentDirectory.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/TestCertificateAuthority.h"
#include "testui/RecordingUi.h"

using testsupport::AuthService;
using Arguments = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Login answers the service can give, with and without a second factor. Their userId u1 and token
// t1 are what the client later receives as -userID and -token.
constexpr const char* kSuccess = R"({"result":0,"userId":"u1","token":"t1","otpRequired":false})";
constexpr const char* kOtpNeeded = R"({"result":0,"userId":"u1","token":"t1","otpRequired":true})";
// Debug file text that turns on the saved password and the server list; DebugFile writes it as
// data/user_cloud.debug.zarn.
constexpr const char* kSaveEverything =
    "Debug = { Settings = { EnableSavePassword = true, EnableCloudServerList = true } }\n";

// Names a parameterised case after its "name" member.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& test) const
    {
        // gtest allows only letters, digits and underscores in case names, so every name in the
        // tables below must keep to them.
        return test.param.name;
    }
};

bool Until(const std::function<bool()>& condition)
{
    // Runs the event loop until the condition holds or ten seconds pass and returns whether it
    // held. Queued window work and timers therefore keep running while a test waits.
    return QTest::qWaitFor(condition, 10000);
}

class CloudLogin : public ::testing::Test {
public:
    void SetUp() override
    {
        // Every per-user folder variable points into the temporary directory. The CA file variable
        // names the test authority's certificate, and the proxies are unset so HTTPS goes straight
        // to the local service.
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
            fs::create_directories(dir / name);
            environment.Set(name, dir / name);
        }
        environment.Set("ZARN_CA_FILE", authority.CaFile());
        for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            environment.Unset(proxy);
        fs::create_directories(launcherDirectory);
        fs::create_directories(dataDirectory);
        // The shared singletons are reset before each test, so one case's settings, texts or
        // session cannot reach the next.
        Config() = Configuration();
        Config().launcherDirectory = launcherDirectory;
        Config().dataDirectory = dataDirectory;
        Texts() = TextTable();
        Login() = LoginSession{};
        Settings().SetDirectories(launcherDirectory, dataDirectory);
        Settings().LoadSettings();
        openId = std::make_unique<OpenIDManager>();
        launcher = std::make_unique<GameLauncher>(flags, launcherDirectory, dataDirectory, *openId, Login());
        // The deployment is kept here for TearDown to restore, then authHost is pointed at the
        // local service's port.
        savedDeployment = CurrentDeployment();
        CurrentDeployment().authHost = "127.0.0.1:" + std::to_string(service.Port());
        // Found the Windows way: in the current directory.
        here.emplace(launcherDirectory);
        // The client's program name is a link to the FAKE_CLOUD_CLIENT build. Removing the link
        // makes the start fail, which the ClientMissing case relies on.
        fs::create_symlink(FAKE_CLOUD_CLIENT, launcherDirectory + GameLauncher::kCloudProgram);
        // The stand-in client's window comes up at once unless a test holds it back.
        OpenClientWindows();
    }

    // The client waits for this gate file before it takes its lock, so the file decides when the
    // dialog sees the client come up.
    std::string ClientGate() const { return launcherDirectory + GameLauncher::kCloudProgram + ".go"; }
    void OpenClientWindows() { std::ofstream{ClientGate()}; }
    void HoldClientWindowsBack() { fs::remove(ClientGate()); }

    void TearDown() override
    {
        dialog.reset();
        // The stand-in client's first line is its process id.
        if (const auto record = Record();
            !record.empty() && record.front().find_first_not_of("0123456789") == std::string::npos) {
            ::kill(std::stoi(record.front()), SIGTERM);
            // After SIGTERM the test waits for the lock to vanish, so the next test starts with no
            // client holding it.
            EXPECT_TRUE(Until([] { return !platform::InstanceLock::Exists(GameLauncher::kCloudLockName); }));
        }
        // Restores the deployment and the auth base URL, which a debug file can change for the
        // rest of the process.
        CurrentDeployment() = savedDeployment;
        ReplaceAuthBaseUrl("");
    }

    // The dialog reads the clock through a lambda returning now, so tests pick the second it sees.
    // Open waits until the dialog is the active window, so key clicks reach it.
    CloudLoginDialog& Open()
    {
        dialog = std::make_unique<CloudLoginDialog>(
            CloudLoginParts{*launcher, *openId, credentials, [this] { return now; }});
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }

    template <typename T = QWidget>
    T* Control(const char* id) const
    {
        // Looks up a control by object name. A missing one is reported with its id, and nullptr is
        // still returned.
        T* control = dialog->findChild<T*>(id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    void Type(const QString& account, const QString& password)
    {
        Control<QLineEdit>("1034")->setText(account);
        Control<QLineEdit>("1106")->setText(password);
    }

    // Returns once the answer has been handled: the connecting window
    // closes only then.
    void ClickOk() { Control<QAbstractButton>("1107")->click(); }

    // Which of OK, back, ORMA ID and the two fields take input.
    std::vector<bool> InputEnabled() const
    {
        std::vector<bool> enabled;
        // The order of these ids is the order of the six flags that tests compare against.
        for (const char* id : {"1107", "1108", "1033", "1034", "1106", "1101"})
            enabled.push_back(Control(id)->isEnabled());
        return enabled;
    }

    void DebugFile(const std::string& text) { dir.WriteFile("data/user_cloud.debug.zarn", text); }

    // The cloud client's record: its process id, then its arguments.
    std::vector<std::string> Record() const
    {
        // When there is no record file, the vector is empty, which the tests read as "not
        // started".
        std::ifstream in(launcherDirectory + GameLauncher::kCloudProgram + ".record");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The arguments a recording script got, once the window's queued work
    // has started it.
    Arguments AwaitArguments() const
    {
        const std::string output = launcherDirectory + GameLauncher::kCloudProgram + ".record";
        // Waits for the record file, then for a complete recording. If none appears, it returns
        // the marker "(no start)", so the comparison fails with a readable value.
        if (!Until([&] { return fs::exists(output); }))
            return {"(no start)"};
        return testsupport::AwaitRecording(output).value_or(testsupport::Recording{}).arguments;
    }

    std::string SavedSettings() const { return testsupport::ReadWholeFile(dataDirectory + "user_cloud.zarn"); }

    // Members are built in declaration order: dir comes before the paths derived from it, and
    // authority before the service that uses its certificate files.
    testsupport::TemporaryDirectory dir;
    testsupport::ScopedEnvironment environment;
    testsupport::TestCertificateAuthority authority;
    AuthService service{authority.ServerCertificateFile(), authority.ServerKeyFile()};
    testui::RecordingUi ui;
    // Both paths end in a slash because file names are appended directly, for example
    // launcherDirectory + kCloudProgram.
    std::string launcherDirectory = dir / "game/";
    std::string dataDirectory = dir / "data/";
    // Optional, so the current directory changes only in SetUp, after the launcher folder exists,
    // and is restored when the fixture ends.
    std::optional<testsupport::ScopedCurrentDirectory> here;
    Deployment savedDeployment;
    LaunchFlags flags;
    // Made once the environment points at the test's folders.
    std::unique_ptr<OpenIDManager> openId;
    std::unique_ptr<GameLauncher> launcher;
    MemoryCredentialStore credentials;
    // The second the dialog reads through Open's lambda; tests change it to put later key presses
    // into another second.
    int64_t now = 1700000000;
    std::unique_ptr<CloudLoginDialog> dialog;
};

// One successful start: an optional debug file, the server index to choose, the login answer and
// the arguments expected after the process id line.
struct Start {
    const char* name;
    const char* debugFile;
    int server;  // chosen in the list, -1 for none
    const char* loginAnswer;
    Arguments arguments;  // after the process id
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const Start& start)
{
    return out << start.name;
}

class CloudStarts : public CloudLogin, public ::testing::WithParamInterface<Start> {};

// DebugServer expects list index 3 to add -cloudserver b_debug. SecondFactor passes through the
// one-time-password window and must end with the same arguments as Plain.
const Start kStarts[] = {
    {"Plain", nullptr, -1, kSuccess, {"-userID", "u1", "-token", "t1"}},
    {"DebugServer", kSaveEverything, 3, kSuccess, {"-userID", "u1", "-token", "t1", "-cloudserver", "b_debug"}},
    {"SecondFactor", nullptr, -1, kOtpNeeded, {"-userID", "u1", "-token", "t1"}},
};

TEST_P(CloudStarts, StartTheClientAndCloseOnceItRuns)
{
    const Start& start = GetParam();
    service.SetLoginAnswer("player", {200, start.loginAnswer});
    service.SetOtpAnswer("u1", {200, R"({"result":0})"});
    if (start.debugFile)
        DebugFile(start.debugFile);
    guitest::ModalDriver driver;
    // Connecting windows come and go; the one-time-password window gets the code.
    for (int shown = 0; shown < 5; ++shown) {
        driver.Then([](QWidget* modal) {
            if (qobject_cast<OneTimePasswordDialog*>(modal)) {
                modal->findChild<QLineEdit*>("1034")->setText("123456");
                modal->findChild<QAbstractButton*>("1030")->click();
            }
        });
    }
    Open();
    EXPECT_TRUE(LoginDialogOpen::IsSet());
    Type("player", "pw");
    // Ticking the save box is what puts the account into the saved settings checked at the end.
    Control<QCheckBox>("1101")->setChecked(true);
    if (start.server >= 0)
        Control<QComboBox>("1029")->setCurrentIndex(start.server);
    // The gate is removed before the click, so the started client writes its record but does not
    // take its lock yet.
    HoldClientWindowsBack();
    ClickOk();

    // Started, but without its window the dialog waits.
    ASSERT_TRUE(Until([&] { return !Record().empty(); }));
    // Three ticks with no client lock: the dialog must still be visible, with every input
    // disabled.
    QTest::qWait(3 * CloudLoginLogic::kTimerMs);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(InputEnabled(), std::vector<bool>(6, false));
    OpenClientWindows();
    ASSERT_TRUE(Until([&] { return !dialog->isVisible(); }));
    const Arguments record = Record();
    ASSERT_FALSE(record.empty());
    // The record's first line is the process id, so it is skipped before the arguments are
    // compared.
    EXPECT_EQ(Arguments(record.begin() + 1, record.end()), start.arguments);
    EXPECT_TRUE(ui.messages.empty());

    // Once the dialog is destroyed, the open-dialog flag must be clear, and the saved settings
    // must hold the account but not the password "pw".
    dialog.reset();
    EXPECT_FALSE(LoginDialogOpen::IsSet());
    const std::string saved = SavedSettings();
    EXPECT_NE(saved.find("Account = \"player\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("pw"), std::string::npos) << saved;
}

INSTANTIATE_TEST_SUITE_P(CloudLogin, CloudStarts, ::testing::ValuesIn(kStarts), CaseName());

// A login that ends without a start. It holds the service's answer, an optional step before
// opening, what the player does in the one-time-password window, and the captions and texts of the
// messages expected in order.
struct Refusal {
    const char* name;
    AuthService::Answer answer;
    std::function<void(CloudLogin&)> arrange;
    std::function<void(QWidget* otpDialog)> otp;  // what the player does in the one-time-password window
    std::vector<int> captions;                    // of the messages shown, in order
    std::vector<std::string> texts;
};

std::ostream& operator<<(std::ostream& out, const Refusal& refusal)
{
    return out << refusal.name;
}

class Refusals : public CloudLogin, public ::testing::WithParamInterface<Refusal> {
public:
    // Taking a lock under a name makes that program count as running for the GameRuns and
    // CloudClientRuns cases.
    std::optional<platform::InstanceLock> lock;
};

// The expected message texts are compared exactly; the general text gets a different code appended
// in each case that uses it.
const std::string kRefusedText =
    "ORMA IDの認証に失敗しました。\nORMA IDまたはパスワードをご確認の上、\n再度入力して接続しなおしてください。(A5001)";
const std::string kGeneralText =
    "ログイン処理に問題が発生しました。\n時間をおいて再度お試し頂くか、\nお問い合わせフォームより障害状況の\nご報告をお願いいたします。";
const std::string kWrongOtpText =
    "ワンタイムパスワードが間違っています。\nパスワードをご確認の上、再度お試しください。(B5001)";

void Back(QWidget* otpDialog)
{
    // Presses the back button of the one-time-password window.
    otpDialog->findChild<QAbstractButton*>("1032")->click();
}

// ServerError and NotJson append different codes to the general text. OtpBack expects no message
// at all. The two running-program cases expect caption 129 rather than 0.
const Refusal kRefusals[] = {
    {"Refused", {200, R"({"result":5001})"}, {}, {}, {0}, {kRefusedText}},
    {"ServerError", {500, "oops"}, {}, {}, {0}, {kGeneralText + "(A8500)"}},
    {"NotJson", {200, "<html></html>", "text/html"}, {}, {}, {0}, {kGeneralText + "(A9000)"}},
    {"OtpBack", {200, kOtpNeeded}, {}, Back, {}, {}},
    {"OtpRefusedThenBack",
     {200, kOtpNeeded},
     {},
     [](QWidget* otp) {
         // The test sets every second-factor answer to 5001, so this code is refused before back
         // is pressed.
         otp->findChild<QLineEdit*>("1034")->setText("000000");
         otp->findChild<QAbstractButton*>("1030")->click();
         Back(otp);
     },
     {0},
     {kWrongOtpText}},
    {"GameRuns",
     {200, kSuccess},
     [](auto& f) { static_cast<Refusals&>(f).lock.emplace("zarn"); },
     {},
     {129},
     {"zarn.exeは既に起動しています。"}},
    {"CloudClientRuns",
     {200, kSuccess},
     [](auto& f) { static_cast<Refusals&>(f).lock.emplace("ZOZEZUZA"); },
     {},
     {129},
     {"zarncloud.exeが既に起動しています。"}},
    {"ClientMissing",
     {200, kSuccess},
     [](auto& f) { fs::remove(f.launcherDirectory + "zarncloud.exe"); },
     {},
     {0},
     {"ZARNクラウドを起動できませんでした。(0x00000002)\n"}},
};

TEST_P(Refusals, LeaveTheDialogOpenForAnotherTry)
{
    const Refusal& refusal = GetParam();
    service.SetLoginAnswer("player", refusal.answer);
    service.SetOtpAnswer("u1", {200, R"({"result":5001})"});
    // arrange runs before Open, so removed files and held locks are in place when the dialog
    // starts.
    if (refusal.arrange)
        refusal.arrange(*this);
    guitest::ModalDriver driver;
    for (int shown = 0; shown < 5; ++shown) {
        driver.Then([&](QWidget* modal) {
            if (qobject_cast<OneTimePasswordDialog*>(modal) && refusal.otp)
                refusal.otp(modal);
        });
    }
    Open();
    Type("player", "pw");
    ClickOk();

    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(InputEnabled(), std::vector<bool>(6, true));
    std::vector<int> captions;
    std::vector<std::string> texts;
    for (const Message& message : ui.messages) {
        captions.push_back(message.captionNumber);
        texts.push_back(message.text);
    }
    EXPECT_EQ(captions, refusal.captions);
    EXPECT_EQ(texts, refusal.texts);
    // A while of ticks later it is still there, and nothing was started.
    QTest::qWait(3 * CloudLoginLogic::kTimerMs);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(Record().empty());
}

INSTANTIATE_TEST_SUITE_P(CloudLogin, Refusals, ::testing::ValuesIn(kRefusals), CaseName());

TEST_F(CloudLogin, WithoutTheDebugFileNoPasswordIsShownOrKept)
{
    dir.WriteFile("data/user_cloud.zarn",
                  "Ini = { Login = { Account = \"player\", SaveAccount = true, "
                  "Password = \"old\", SavePassword = true, Target = 2 } }\n");
    credentials.Save(kLoginPasswordStoreAccount, "kept");
    service.SetLoginAnswer("player", {200, R"({"result":5001})"});
    Open();
    for (const char* id : {"1117", "1102", "1029", "1030"})
        EXPECT_FALSE(Control(id)->isVisible()) << id;
    EXPECT_EQ(Control<QLineEdit>("1034")->text(), "player");
    EXPECT_TRUE(Control<QCheckBox>("1101")->isChecked());
    EXPECT_EQ(Control<QLineEdit>("1106")->text(), "");
    EXPECT_EQ(Control<QLineEdit>("1034")->maxLength(), 32);
    EXPECT_EQ(Control<QLineEdit>("1106")->maxLength(), 32);
    EXPECT_EQ(Control<QLineEdit>("1106")->echoMode(), QLineEdit::Password);

    // A typed password is still sent: exactly one request to /auth/v1/auth, refused by the 5001
    // answer, with no cloud server chosen.
    Control<QLineEdit>("1106")->setText("typed");
    ClickOk();
    ASSERT_EQ(service.Requests().size(), 1u);
    EXPECT_EQ(service.Requests()[0].target, "/auth/v1/auth");
    EXPECT_EQ(Login().cloudServer, "");
    dialog.reset();
    const std::string saved = SavedSettings();
    EXPECT_EQ(saved.find("Password"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Target"), std::string::npos) << saved;
}

TEST_F(CloudLogin, TheDebugFileShowsItsControlsAndMayReplaceTheServer)
{
    dir.WriteFile("data/user_cloud.zarn", "Ini = { Login = { SavePassword = true, Target = 4 } }\n");
    credentials.Save(kLoginPasswordStoreAccount, "kept");
    const std::string builtIn = AuthBaseUrl();
    for (const auto& [url, expected] : {std::pair<std::string, std::string>{"", builtIn},
                                        {"https://debug.example/auth/v1/", "https://debug.example/auth/v1/"}}) {
        SCOPED_TRACE(url);
        DebugFile(
            "Debug = { Settings = { EnableSavePassword = true, EnableCloudServerList = true, AuthURL = \"" +
            url + "\" } }\n");
        Open();
        for (const char* id : {"1117", "1102", "1029"})
            EXPECT_TRUE(Control(id)->isVisible()) << id;
        EXPECT_FALSE(Control("1030")->isVisible());
        EXPECT_EQ(Control<QLabel>("1117")->text(), "LaodDebugSettings");
        EXPECT_EQ(Control<QLineEdit>("1106")->text(), "kept");
        EXPECT_EQ(Control<QComboBox>("1029")->currentText(), "c_master");
        EXPECT_EQ(AuthBaseUrl(), expected);
        dialog.reset();
    }
    // Stays for the rest of the process, also when a later dialog finds no file.
    fs::remove(dataDirectory + "user_cloud.debug.zarn");
    Open();
    EXPECT_EQ(AuthBaseUrl(), "https://debug.example/auth/v1/");
}

TEST_F(CloudLogin, EnterMovesToThePasswordAndLogsInOnlyInALaterSecond)
{
    service.SetLoginAnswer("player", {200, R"({"result":5001})"});
    Open();
    QLineEdit* account = Control<QLineEdit>("1034");
    QLineEdit* password = Control<QLineEdit>("1106");
    const struct {
        QLineEdit* field;
        const char* account;
        const char* password;
        int64_t second;
        // The request count is cumulative over the presses, not per press.
        size_t requests;  // sent so far
    } presses[] = {
        {password, "", "pw", 100, 0},       {account, "", "", 100, 0},        {account, "player", "", 100, 0},
        {password, "player", "pw", 100, 0},  // the same key press
        {password, "player", "pw", 101, 0}, {password, "player", "", 102, 0}, {password, "player", "pw", 102, 1},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(testing::Message() << press.second << " '" << press.account << "' '" << press.password << "'");
        now = press.second;
        Type(press.account, press.password);
        QTest::keyClick(press.field, Qt::Key_Return);
        // Focus moves on only for Enter in the account field with an account typed.
        if (press.field == account && *press.account) {
            EXPECT_TRUE(password->hasFocus());
        }
        // When a request is expected, the test waits for the refusal message; otherwise one pass
        // of the event loop is enough to show that nothing was sent.
        if (press.requests > 0)
            ASSERT_TRUE(Until([&] { return !ui.messages.empty(); }));
        else
            QCoreApplication::processEvents();
        EXPECT_EQ(service.Requests().size(), press.requests);
    }
    // Neither Enter elsewhere nor Escape ends the dialog.
    QTest::keyClick(Control("1107"), Qt::Key_Return);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(CloudLogin, AFinishedOpenIdLoginStartsTheClientWithItsToken)
{
    DebugFile(kSaveEverything);
    // A client that never takes its lock: the dialog waits for the test's.
    fs::remove(launcherDirectory + "zarncloud.exe");
    testsupport::WriteRecordingProgram(launcherDirectory + "zarncloud.exe");
    Open();
    Control<QComboBox>("1029")->setCurrentIndex(1);
    Control<QAbstractButton>("1032")->click();
    EXPECT_EQ(openId->Kind(), OpenIDManager::kLine);
    // The callback is written through a separate OpenIDManager; openId only sees it on Poll.
    OpenIDManager().WriteCallback("cis-oidc://cb?result=0&authToken=tok");
    openId->Poll();  // the main window's timer: clicks OK

    const Arguments arguments = AwaitArguments();
    EXPECT_EQ(arguments, (Arguments{"-auth_token", "tok", "-cloudserver", "a_debug"}));
    // After the hand-over the token is used up: it is not ready, the kind is back to none and the
    // token is empty.
    EXPECT_FALSE(openId->TokenReady());
    EXPECT_EQ(openId->Kind(), OpenIDManager::kNone);
    EXPECT_EQ(openId->Token(), "");
    EXPECT_TRUE(service.Requests().empty());
    QTest::qWait(3 * CloudLoginLogic::kTimerMs);
    EXPECT_TRUE(dialog->isVisible());

    // Taking the client lock here is what lets the waiting dialog close.
    platform::InstanceLock cloud(GameLauncher::kCloudLockName);
    EXPECT_TRUE(Until([&] { return !dialog->isVisible(); }));
    fs::remove(launcherDirectory + "zarncloud.exe.record");
}

TEST_F(CloudLogin, AnOpenIdTokenIsDroppedWhileTheClientRuns)
{
    Open();
    Control<QAbstractButton>("1128")->click();
    EXPECT_EQ(openId->Kind(), OpenIDManager::kTwitter);
    OpenIDManager().WriteCallback("cis-oidc://cb?result=0&authToken=tok");
    // The lock is taken before Poll, so the client already counts as running when the token
    // arrives.
    platform::InstanceLock cloud(GameLauncher::kCloudLockName);
    openId->Poll();
    ASSERT_TRUE(Until([&] { return !ui.messages.empty(); }));
    EXPECT_EQ(ui.messages[0].text, "zarncloud.exeが既に起動しています。");
    EXPECT_FALSE(openId->TokenReady());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(Record().empty());
}

}  // namespace
