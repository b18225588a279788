/*
 * Tests how StoreCredentials and RestoreCredentials move a LoginForm between the Ini.Login table
 * of a script context and a CredentialStore, with LoginDebugSwitches deciding whether the password
 * and server keys are kept at all. googletest builds a fresh fixture for each test, so each starts
 * with an empty context, an empty MemoryCredentialStore and a RecordingUi that captures what the
 * player is shown. Load stands in for reading the settings file, and FileText for writing it, so a
 * test can check that no password reaches the text.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "auth/LoginCredentials.h"
#include "host/TextTable.h"
#include "script/DirectoryContext.h"
#include "testui/RecordingUi.h"

using Mirev::Script::DirectoryContext;
using Mirev::SmartPointer::SharedPtr;
using testui::RecordingUi;

namespace {

// Both switches on, as when the debug settings enable saving the password and the server list.
constexpr LoginDebugSwitches kAllOn{true, true};
constexpr LoginDebugSwitches kAllOff{false, false};

// A store that cannot keep anything, like a desktop without a keyring.
class RefusingStore final : public CredentialStore {
public:
    // Every operation fails, so StoreCredentials must cope with a password it cannot keep.
    bool Save(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> Load(const std::string&) override { return std::nullopt; }
    bool Remove(const std::string&) override { return false; }
};

class LoginCredentials : public ::testing::Test {
protected:
    // A window context whose settings file held `text`.
    void Load(const std::string& text)
    {
        std::string error;
        // ASSERT_EQ in a helper returns only from Load, not from the calling test. The script's
        // error text is streamed into the failure message.
        ASSERT_EQ(context->RunBuffer(text.data(), text.size(), "user_cloud.zarn", &error), Mirev::Script::kSucceeded)
            << error;
    }

    // What the window would write to its file.
    std::string FileText() { return context->Find("Ini")->ToText(); }
    // Used to check that a key was removed outright: a removed key reads as kTypeNil, not as an
    // empty string.
    int Type(const char* path) { return context->Find(path)->Type(); }

    // Created per fixture, so keys written by one test never leak into the next.
    SharedPtr<DirectoryContext> context = DirectoryContext::Create();
    MemoryCredentialStore store;
    RecordingUi ui;
};

TEST_F(LoginCredentials, SavedFormComesBackWithThePasswordOnlyInTheStore)
{
    // Fields in the order account, password, saveAccount, savePassword, serverIndex, as the
    // restored checks below read them. The non-ASCII part checks that such a password survives the
    // store unchanged.
    const LoginForm form{"player@example.jp", "s3cret パス", true, true, 4};
    StoreCredentials(*context, form, kAllOn, store);

    EXPECT_EQ(context->Find("Ini.Login.Account")->GetString(), form.account);
    // The password key stays, but blank. The real password lives only in the store under
    // kLoginPasswordStoreAccount.
    EXPECT_EQ(context->Find("Ini.Login.Password")->GetString(), "");
    EXPECT_TRUE(context->Find("Ini.Login.SavePassword")->IsBoolean());
    EXPECT_EQ(context->Find("Ini.Login.Target")->GetInteger(), 4);
    EXPECT_EQ(FileText().find("s3cret"), std::string::npos) << FileText();
    EXPECT_EQ(store.Load(kLoginPasswordStoreAccount), form.password);
    // A store that accepts the password causes no message.
    EXPECT_TRUE(ui.All().empty());

    const LoginForm restored = RestoreCredentials(*context, kAllOn, store);
    EXPECT_EQ(restored.account, form.account);
    EXPECT_EQ(restored.password, form.password);
    EXPECT_TRUE(restored.saveAccount);
    EXPECT_TRUE(restored.savePassword);
    EXPECT_EQ(restored.serverIndex, 4);
}

TEST_F(LoginCredentials, UncheckedBoxesForgetAccountAndPassword)
{
    StoreCredentials(*context, {"player", "pw", true, true, 0}, kAllOn, store);
    // The second call, with both boxes cleared, must undo the first. The account is blanked in the
    // file and the password is removed from the store.
    StoreCredentials(*context, {"player", "pw", false, false, 0}, kAllOn, store);

    EXPECT_EQ(context->Find("Ini.Login.Account")->GetString(), "");
    EXPECT_TRUE(context->Find("Ini.Login.SaveAccount")->IsBoolean());
    EXPECT_TRUE(store.Empty());
    const LoginForm restored = RestoreCredentials(*context, kAllOn, store);
    EXPECT_EQ(restored.account, "");
    EXPECT_EQ(restored.password, "");
    EXPECT_FALSE(restored.saveAccount);
    EXPECT_FALSE(restored.savePassword);
}

TEST_F(LoginCredentials, RefusedPasswordIsNotSavedAnywhereAndThePlayerIsTold)
{
    RefusingStore refusing;
    StoreCredentials(*context, {"player", "s3cret", true, true, 0}, kAllOn, refusing);

    // When the store refuses, SavePassword is written as false, so the next start does not expect
    // a stored password.
    EXPECT_TRUE(context->Find("Ini.Login.SavePassword")->IsBoolean());
    EXPECT_FALSE(context->Find("Ini.Login.SavePassword")->GetBoolean());
    EXPECT_EQ(context->Find("Ini.Login.Password")->GetString(), "");
    EXPECT_EQ(FileText().find("s3cret"), std::string::npos) << FileText();
    const auto shown = ui.All();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, RecordingUi::Kind::Warning);
    // Exactly one warning, with text number 650, whose text comes from the Texts table and is not
    // empty.
    EXPECT_EQ(shown[0].message.textNumber, 650);
    EXPECT_EQ(shown[0].message.text, Texts().Text(650));
    EXPECT_FALSE(shown[0].message.text.empty());
}

TEST_F(LoginCredentials, WithoutDebugSwitchesPasswordAndServerKeysGo)
{
    // A file holding a clear password, the save flag and a server index, as an older file might.
    Load("Ini = { Login = { Account = \"old\", Password = \"clear\", SavePassword = true, Target = 3 } }");
    StoreCredentials(*context, {"player", "s3cret", true, true, 2}, kAllOff, store);

    // With the switches off, these keys are removed, not just blanked, while the account is still
    // saved.
    for (const char* key : {"Ini.Login.Password", "Ini.Login.SavePassword", "Ini.Login.Target"})
        EXPECT_EQ(Type(key), Mirev::Script::kTypeNil) << key;
    EXPECT_EQ(context->Find("Ini.Login.Account")->GetString(), "player");
    EXPECT_EQ(FileText().find("s3cret"), std::string::npos) << FileText();
    // The password is not stored even though the form asked for it.
    EXPECT_TRUE(store.Empty());

    // Even with the keys written back and a password waiting in the store, restoring with the
    // switches off ignores both: savePassword is false, the password is empty and serverIndex is
    // 0.
    Load("Ini.Login.SavePassword = true; Ini.Login.Target = 3");
    store.Save(kLoginPasswordStoreAccount, "kept");
    const LoginForm restored = RestoreCredentials(*context, kAllOff, store);
    EXPECT_EQ(restored.account, "player");
    EXPECT_FALSE(restored.savePassword);
    EXPECT_EQ(restored.password, "");
    EXPECT_EQ(restored.serverIndex, 0);
}

TEST_F(LoginCredentials, ClearTextPasswordOfAnOlderLauncherMovesToTheStore)
{
    RefusingStore refusing;
    // The same migration runs once with an accepting store and once with a refusing one. Load
    // re-runs the script each time, so the clear password is there again for the second pass.
    for (CredentialStore* chosen : std::initializer_list<CredentialStore*>{&store, &refusing}) {
        Load("Ini = { Login = { Account = \"player\", SaveAccount = true, SavePassword = true, Password = \"clear\" } }");

        const LoginForm restored = RestoreCredentials(*context, kAllOn, *chosen);
        EXPECT_EQ(restored.password, "clear");
        EXPECT_TRUE(restored.savePassword);
        // Blanked even when the store refuses it: typed again beats kept in a text file.
        EXPECT_EQ(context->Find("Ini.Login.Password")->GetString(), "");
    }
    // Only the accepting store ends up holding the migrated password.
    EXPECT_EQ(store.Load(kLoginPasswordStoreAccount), "clear");
}

TEST_F(LoginCredentials, OddValuesReadAsAbsent)
{
    struct Case {
        const char* file;
        int serverIndex;
    };
    // A numeric Account is dropped but Target 5 is kept. An Account table gives serverIndex 0
    // despite Target 6. A negative Target and a missing Login table both give the defaults.
    const Case cases[] = {
        {"Ini = { Login = { Account = 123, Target = 5 } }", 5},
        {"Ini = { Login = { Account = { }, Target = 6 } }", 0},
        {"Ini = { Login = { Target = -1 } }", 0},
        {"Ini = { }", 0},
    };
    for (const Case& c : cases) {
        Load(c.file);
        const LoginForm restored = RestoreCredentials(*context, kAllOn, store);
        EXPECT_EQ(restored.account, "") << c.file;
        EXPECT_FALSE(restored.saveAccount) << c.file;
        EXPECT_EQ(restored.serverIndex, c.serverIndex) << c.file;
    }
}

TEST_F(LoginCredentials, DebugSwitchesComeFromTheirKeys)
{
    // Each switch is read from its own key under Debug.Settings. The second Load replaces the
    // Debug table, so the first switch reads false again.
    Load("Debug = { Settings = { EnableSavePassword = true } }");
    LoginDebugSwitches switches = LoginDebugSwitches::Read(*context);
    EXPECT_TRUE(switches.enableSavePassword);
    EXPECT_FALSE(switches.enableServerList);
    Load("Debug = { Settings = { EnableCloudServerList = true } }");
    switches = LoginDebugSwitches::Read(*context);
    EXPECT_FALSE(switches.enableSavePassword);
    EXPECT_TRUE(switches.enableServerList);
}

}  // namespace
