#include "settings/UserSettings.h"

#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Display.h"
#include "platform/FileSystem.h"
#include "platform/PrivateFiles.h"
#include "script/Node.h"

using Mirev::Script::DirectoryContext;
using Mirev::Script::Node;
using Mirev::SmartPointer::SharedPtr;
using Mirev::Directories::StartUpInformation;
using namespace SettingKeys;
using namespace std::string_view_literals;

namespace {

constexpr int kFullHdWidth = 1920;
constexpr int kFullHdHeight = 1080;
constexpr int kResetDrawLevel = 5;
// Reset writes DrawLevel 5 but the Draw keys of level 3, as the game expects.
constexpr int kResetPreset = 3;
constexpr const char* kDrawPrefix = "Ini.Config.Draw.";
constexpr const char* kIntelFileName = "user_intel.zarn";

// A plain value of the table (boolean, number or string), to be put back
// exactly as it was.
class RememberedValue {
public:
    explicit RememberedValue(SharedPtr<Node> node) : node_(std::move(node)), type_(node_->Type())
    {
        if (type_ == Mirev::Script::kTypeString)
            text_ = node_->GetString();
        else if (type_ == Mirev::Script::kTypeNumber)
            number_ = node_->GetNumber();
        else if (type_ == Mirev::Script::kTypeBoolean)
            boolean_ = node_->GetBoolean();
    }

    void Restore()
    {
        switch (type_) {
        case Mirev::Script::kTypeNumber:
            node_->SetNumber(number_);
            break;
        case Mirev::Script::kTypeBoolean:
            node_->SetBoolean(boolean_);
            break;
        case Mirev::Script::kTypeString:
            node_->SetString(text_);
            break;
        default:
            break;
        }
    }

private:
    SharedPtr<Node> node_;
    int type_;
    std::string text_;
    float number_ = 0;
    bool boolean_ = false;
};

}  // namespace

const std::array<UserSettings::PresetRow, 14> UserSettings::kDrawPresets{{
    {"ShaderLevel", {0, 1, 1, 1, 1, 2}},
    {"Function.Reflection", {false, true, true, true, true, true}},
    {"Function.Blur", {false, false, true, true, true, true}},
    {"TextureResolution", {0, 1, 1, 1, 2, 2}},
    {"Shadow.Quality", {"low"sv, "low"sv, "middle"sv, "middle"sv, "high"sv, "high"sv}},
    {"Function.Bloom", {false, false, false, true, true, true}},
    {"Function.LightShaft", {false, false, false, true, true, true}},
    {"Function.Depth", {false, false, false, true, true, true}},
    {"Function.LightEffect", {false, false, true, true, true, true}},
    {"Function.LightGeoGraphy", {false, false, false, false, true, true}},
    {"Function.AntiAliasing", {false, false, true, true, true, true}},
    {"Display.DitailModelNum", {5, 5, 12, 20, 30, 30}},
    {"Display.ReflectionQuality", {1, 2, 3, 4, 5, 5}},
    {"Display.ShadowQuality", {1, 2, 3, 4, 5, 5}},
}};

const std::array<UserSettings::PresetExtra, 5> UserSettings::kTopLevelExtras{{
    {"Function.AmbientOcclusion", true},
    {"Function.Vignetting", false},
    {"Function.EdgeLight", true},
    {"Display.CameraLight", 50},
    {"Function.ColorToneCurve", true},
}};

UserSettings::UserSettings() : credentials_(std::make_shared<MemoryCredentialStore>()) {}

UserSettings::~UserSettings() = default;

void UserSettings::SetDirectories(std::string launcherDirectory, std::string dataDirectory)
{
    launcherDirectory_ = platform::WithTrailingSeparator(std::move(launcherDirectory));
    dataDirectory_ = platform::WithTrailingSeparator(std::move(dataDirectory));
}

void UserSettings::SetCredentialStore(std::shared_ptr<CredentialStore> store)
{
    credentials_ = store ? std::move(store) : std::make_shared<MemoryCredentialStore>();
}

std::string UserSettings::ScriptDirectory() const
{
    return platform::JoinPath(launcherDirectory_, "data/win32/script/");
}

void UserSettings::PrepareContext()
{
    context_ = DirectoryContext::Create();
    pendingPassword_.reset();
    logDirectory_ = dataDirectory_.empty() ? std::string() : platform::JoinPath(dataDirectory_, "log/");
    startUp_.SetDirectory(StartUpInformation::kLauncherDirectory, launcherDirectory_);
    startUp_.SetDirectory(StartUpInformation::kDataDirectory, dataDirectory_);
    startUp_.SetDirectory(StartUpInformation::kTempDirectory,
                          dataDirectory_.empty() ? std::string() : platform::JoinPath(dataDirectory_, "temp"));
    startUp_.SetDirectory(StartUpInformation::kPicturesDirectory,
                          dataDirectory_.empty() ? std::string() : platform::JoinPath(dataDirectory_, "pictures"));
    context_->SetRoot(kClientRoot, ScriptDirectory());
}

// The script layer resolves settings files against the registered start-up
// information: without a data folder, or while another object's is
// registered, a file name would land in the working directory.
bool UserSettings::CanUseDataFolder() const
{
    return !dataDirectory_.empty() && StartUpInformation::Current() == &startUp_;
}

// The data folder is created when missing, but not its parents.
bool UserSettings::DataFolderReachable() const
{
    return platform::DirectoryExists(dataDirectory_) || platform::DirectoryExists(platform::ParentOf(dataDirectory_));
}

void UserSettings::LoadSettings()
{
    PrepareContext();
    if (CanUseDataFolder())
        context_->DoSettingsFile(kSettingsFileName);
    MoveClearTextPassword();

    // Levels above 5 read as 5: only a missing or zero level means the file
    // was never set up.
    bool initialised = false;
    if (ReadInt(kDrawLevel.path, 0, 5) < 1) {
        ResetToDefaults();
        initialised = true;
    }
    WriteBool(kIsNC, edition_.noCheck);

    // Once per file: a size outside the list becomes Full HD, and exclusive
    // full screen becomes the borderless window.
    if (!ReadBool(kWindowInitialized)) {
        if (!IsListedSize({ReadInt(kWindowWidth), ReadInt(kWindowHeight)})) {
            WriteInt(kWindowWidth, kFullHdWidth);
            WriteInt(kWindowHeight, kFullHdHeight);
        }
        if (ReadBool(kFullScreen)) {
            WriteBool(kFullScreen, false);
            WriteBool(kVirtualFullScreen, true);
        }
        WriteBool(kWindowInitialized, true);
    }

    // Older files have only the Sound section; the game reads the ConfigR copies.
    const std::pair<IntKey, IntKey> volumes[] = {
        {kCopyBgm, kVolumeBgm}, {kCopySe, kVolumeSe}, {kCopyVoice, kVolumeVoice}, {kCopyMovie, kVolumeMovie}};
    for (const auto& [copy, volume] : volumes) {
        if (ReadInt(copy) == 0)
            WriteInt(copy, ReadInt(volume));
    }
    if (ReadInt(kCopySurround) == 0)
        WriteInt(kCopySurround, ReadBool(kSurround) ? 1 : 0);

    const int version = ReadInt(kVersion);
    if (version < kCurrentVersion && (initialised || version == 0))
        WriteInt(kDataDownload, 0);
    WriteInt(kVersion, kCurrentVersion);

    SaveSettings();
    modified_ = false;
}

const char* UserSettings::DefaultFileName() const
{
    if (edition_.steam)
        return "user_default_ttt.zarn";
    if (edition_.store)
        return "user_default_mmm.zarn";
    if (edition_.epic)
        return "user_default_ppp.zarn";
    return "user_default.zarn";
}

void UserSettings::ResetToDefaults()
{
    if (!context_)
        PrepareContext();
    const bool saveAccount = ReadBool(kSaveAccount);
    const bool savePassword = ReadBool(kSavePassword);
    const std::string account = ReadString(kAccount).value_or(std::string());
    const std::string password = ReadString(kPassword).value_or(std::string());
    const int openIdKind = ReadInt(kOpenIdKind);

    // The game installation's files; a missing one leaves the table as it is.
    context_->DoFile(kIntelFileName, kClientRoot);
    context_->DoFile(DefaultFileName(), kClientRoot);

    WriteBool(kSaveAccount, saveAccount);
    WriteBool(kSavePassword, savePassword);
    WriteString(kAccount, account);
    WriteString(kPassword, password);
    WriteInt(kOpenIdKind, openIdKind);

    // A screen nobody can measure (no display, a virtual machine) gets the
    // Full HD default rather than whatever the default file holds.
    const int screenWidth = screenWidth_ ? screenWidth_() : platform::PrimaryScreenWidth();
    if (screenWidth <= 0 || screenWidth >= kFullHdWidth) {
        WriteInt(kWindowWidth, kFullHdWidth);
        WriteInt(kWindowHeight, kFullHdHeight);
    }

    WriteInt(kFrameKeep, 60);
    WriteInt(kInterfaceSize, 2);
    WriteInt(kDrawLevel, kResetDrawLevel);
    ApplyDrawPreset(kResetPreset);
    WriteBool(kDisableDirectX9Ex, false);
    WriteBool(kDisableMemoryOptimize, false);
    WriteBool(kVirtualFullScreen, true);
    WriteBool(kWindowInitialized, true);
    WriteInt(kDataDownload, 0);
    WriteInt(kCopyBgm, 50);
    WriteInt(kCopySe, 80);
    WriteInt(kCopyVoice, 80);
    WriteInt(kCopyMovie, 70);
    WriteInt(kCopySurround, 1);

    SaveSettings();
    modified_ = false;
}

bool UserSettings::SaveSettings()
{
    modified_ = false;
    if (!context_ || !CanUseDataFolder() || !DataFolderReachable())
        return false;
    MoveClearTextPassword();
    // The data folder holds the account's settings and logs: closed to other users.
    platform::CreatePrivateDirectory(dataDirectory_);
    if (!context_->SaveTable(kSettingsFileName, kTableName))
        return false;
    CommitPassword();
    return true;
}

SharedPtr<Node> UserSettings::Find(const std::string& key)
{
    return context_ ? context_->Find(key) : SharedPtr<Node>(new Node);
}

bool UserSettings::ReadBool(const std::string& key)
{
    const SharedPtr<Node> node = Find(key);
    return node->IsBoolean() && node->GetBoolean();
}

int UserSettings::ReadInt(const std::string& key, int min, int max)
{
    const SharedPtr<Node> node = Find(key);
    if (!node->IsNumber())
        return 0;
    const int value = node->GetInteger();
    return value < min ? min : value > max ? max : value;
}

std::optional<std::string> UserSettings::ReadString(const std::string& key)
{
    if (IsPasswordKey(key)) {
        if (pendingPassword_)
            return pendingPassword_;
        if (auto secret = credentials_->Load(kPasswordStoreAccount))
            return secret;
    }
    const SharedPtr<Node> node = Find(key);
    if (!node->IsString())
        return std::nullopt;
    return node->GetString();
}

std::optional<int> UserSettings::ReadShaderLevel()
{
    if (Find(kShaderLevel.path)->IsNumber())
        return ReadInt(kShaderLevel);
    const SharedPtr<Node> quality = Find(kShaderQuality.path);
    if (quality->IsBoolean())
        return quality->GetBoolean() ? 1 : 0;
    return std::nullopt;
}

bool UserSettings::HasKey(const std::string& key)
{
    return Find(key)->Type() != Mirev::Script::kTypeNil;
}

void UserSettings::WriteBool(const std::string& key, bool value)
{
    Find(key)->SetBoolean(value);
    modified_ = true;
}

void UserSettings::WriteInt(const std::string& key, int value)
{
    Find(key)->SetInteger(value);
    modified_ = true;
}

void UserSettings::WriteString(const std::string& key, const std::string& value)
{
    if (IsPasswordKey(key)) {
        pendingPassword_ = value;
        Find(key)->SetString("");
    } else {
        Find(key)->SetString(value);
    }
    modified_ = true;
}

bool UserSettings::IsPasswordKey(const std::string& key) const
{
    return key == kPassword.path;
}

// An empty password means none is saved.
void UserSettings::StorePassword(const std::string& secret)
{
    if (secret.empty())
        credentials_->Remove(kPasswordStoreAccount);
    else
        credentials_->Save(kPasswordStoreAccount, secret);
}

void UserSettings::CommitPassword()
{
    if (!pendingPassword_)
        return;
    StorePassword(*pendingPassword_);
    pendingPassword_.reset();
}

// Older launchers wrote the password into user.zarn as typed. It goes to the
// store with the next save, and the table keeps an empty string even when the
// store refuses it: the user types the password again rather than finding it
// in a text file.
void UserSettings::MoveClearTextPassword()
{
    const SharedPtr<Node> node = Find(kPassword.path);
    // A number is a password too, as the game's script may have written it.
    if (!node->IsString() && !node->IsNumber())
        return;
    const std::string text = node->GetString();
    if (text.empty())
        return;
    pendingPassword_ = text;
    node->SetString("");
}

bool UserSettings::ExportSettings()
{
    if (!context_ || !CanUseDataFolder() || !DataFolderReachable() || !Find(kTableName)->IsTable())
        return false;
    if (platform::DirectoryExists(dataDirectory_))
        platform::CreatePrivateDirectory(logDirectory_);

    const bool modified = modified_;
    std::vector<RememberedValue> credentials;
    for (const char* key : {kAccount.path, kPassword.path}) {
        const SharedPtr<Node> node = Find(key);
        const int type = node->Type();
        if (type == Mirev::Script::kTypeString || type == Mirev::Script::kTypeNumber ||
            type == Mirev::Script::kTypeBoolean) {
            credentials.emplace_back(node);
            node->SetString("");
        }
    }
    const bool written = context_->SaveTable(kExportFileName, kTableName);
    for (RememberedValue& value : credentials)
        value.Restore();
    modified_ = modified;
    return written;
}

bool UserSettings::ImportSettings()
{
    if (!context_)
        PrepareContext();
    if (!CanUseDataFolder())
        return false;
    // The file's password, if it sets one, replaces the saved one at the next
    // save; an export holds an empty one, so saving after importing it forgets
    // the saved password. A marker in the table tells "set to empty" from "not
    // set".
    constexpr const char* kNotImported = "\x1bnot imported";
    if (Find(kPassword.path)->IsString())
        Find(kPassword.path)->SetString(kNotImported);

    Mirev::Script::ScriptResult result = Mirev::Script::kInvalidCall;
    context_->DoSettingsFile(kExportFileName, &result);

    const SharedPtr<Node> password = Find(kPassword.path);
    if (password->IsString() && password->GetString() == kNotImported) {
        password->SetString("");
    } else if (password->IsString() || password->IsNumber()) {
        pendingPassword_ = password->GetString();
        password->SetString("");
    }
    return result == Mirev::Script::kSucceeded;
}

void UserSettings::WriteValue(const std::string& key, const PresetValue& value)
{
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                WriteBool(key, v);
            else if constexpr (std::is_same_v<T, int>)
                WriteInt(key, v);
            else
                WriteString(key, std::string(v));
        },
        value);
}

void UserSettings::ApplyDrawPreset(int level)
{
    if (level < 1 || level > 6)
        return;
    const size_t column = static_cast<size_t>(level - 1);
    for (const PresetRow& row : kDrawPresets)
        WriteValue(kDrawPrefix + std::string(row.key), row.levels[column]);
    if (level == 6) {
        for (const PresetExtra& extra : kTopLevelExtras)
            WriteValue(kDrawPrefix + std::string(extra.key), extra.value);
    }
}

int UserSettings::LanguageIndexOf(std::string_view code)
{
    for (size_t i = 0; i < kLanguageCodes.size(); ++i) {
        if (kLanguageCodes[i] == code)
            return static_cast<int>(i);
    }
    return 0;
}

int UserSettings::LanguageIndex()
{
    const auto code = ReadString(kLanguage);
    return code ? LanguageIndexOf(*code) : 0;
}

bool UserSettings::IsListedSize(WindowSize size)
{
    for (const WindowSize& listed : kSizeList) {
        if (listed == size)
            return true;
    }
    return false;
}

UserSettings& Settings()
{
    static UserSettings settings;
    return settings;
}
