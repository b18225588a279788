// The settings dialog over a real settings store on temporary folders: the
// player's flows through its pages, its questions and its notices.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include "gui/ModalDriver.h"
#include "host/TextTable.h"
#include "settingstest/SettingsFolder.h"
#include "settingswindows/SettingsDialog.h"
#include "settingswindows/FeaturesPage.h"
#include "settingswindows/WinePage.h"
#include "settingswindows/DisplayPage.h"
#include "settingswindows/SoundPage.h"
#include "platform/Registry.h"
#include "settings/RunnerConfiguration.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/WindowsProgramBytes.h"
#include "testui/RecordingUi.h"
#include "toolkit/SkinBitmap.h"
#include "toolkit/WarningDialog.h"
#include "toolkit/CloseQuestionDialog.h"

using guitest::ModalDriver;
using settingstest::SettingsFolder;
using testsupport::ReadWholeFile;
namespace fs = std::filesystem;

namespace {

// Each test builds the dialog over a settings folder created for it, with the launcher's messages
// recorded by ui rather than shown.
class SettingsDialogTest : public ::testing::Test {
protected:
    // The Wine choices go to a registry file of the test's own.
    void SetUp() override { environment.Set("XDG_CONFIG_HOME", folder.directory / "config"); }

    // The game as a Windows program: the dialog offers its Wine page.
    void WindowsGame() { folder.directory.WriteFile("game/zarn.exe", testsupport::WindowsProgramBytes()); }

    // Holds the temporary game and data folders and the loaded settings store.
    SettingsFolder folder;
    // Points XDG_CONFIG_HOME into the test folder in SetUp.
    testsupport::ScopedEnvironment environment;
    // Collects the text numbers the dialog reports, which the tests compare against expected
    // lists.
    testui::RecordingUi ui;
    // Replaced by each Open, so loops over cases each get a fresh dialog on freshly loaded
    // settings.
    std::unique_ptr<SettingsDialog> dialog;

    // Loads `userFile`, opens the dialog (shown, not run) and returns it.
    SettingsDialog& Open(const std::string& userFile = SettingsFolder::kUserFile, SettingsDialog::Setup setup = {})
    {
        // Each Open reloads the user file, so changes from an earlier case do not carry over.
        setup.settings = &folder.Load(userFile);
        dialog = std::make_unique<SettingsDialog>(std::move(setup));
        // Shown rather than exec'ed, so the test keeps control and clicks on it directly.
        // Questions are answered through ModalDriver.
        dialog->show();
        return *dialog;
    }

    UserSettings& Store() { return *folder.settings; }
    // Presses a dialog button as a mouse click would, going through its clicked signal.
    void Click(SettingsDialog::Control id) { dialog->Button(id)->click(); }
    // A dialog that has finished is hidden, which is how the tests tell that it ended.
    bool Ended() const { return dialog->isHidden(); }

    // The music volume as the player moves its track bar.
    void MoveMusicVolume(int value)
    {
        // The voice page is shown first so the slider moves on a visible page.
        dialog->ShowPage(SettingsDialog::kVoicePage);
        // setValue emits valueChanged, which sends all volumes to the logic and marks the store
        // modified.
        dialog->VoicePage()->VolumeBar(0)->setValue(value);
    }
};

// A setup with only the store filled in, for dialogs built with a parent window.
SettingsDialog::Setup Using(UserSettings& settings)
{
    SettingsDialog::Setup setup;
    setup.settings = &settings;
    return setup;
}

// An action for the next modal dialog: it must be the close question, and the chosen button is
// clicked. For example, Press(&CloseQuestionDialog::SaveButton) answers "save".
ModalDriver::Action Press(SkinButton* (CloseQuestionDialog::*button)())
{
    return [button](QWidget* modal) {
        auto* question = qobject_cast<CloseQuestionDialog*>(modal);
        // A failed ASSERT only returns from this lambda, but the failure is still recorded for the
        // test.
        ASSERT_NE(question, nullptr);
        (question->*button)()->click();
    };
}

}  // namespace

TEST_F(SettingsDialogTest, OpensOverTheMainWindowOnTheScreenPage)
{
    QWidget main;
    main.setGeometry(150, 120, 1280, 720);
    folder.Load();
    // Built over a main window, so it takes that window's geometry instead of its own.
    SettingsDialog over(Using(Store()), &main);
    EXPECT_EQ(over.geometry(), main.geometry());
    EXPECT_EQ(over.CurrentPage(), SettingsDialog::kScreenPage);
    EXPECT_TRUE(over.ScreenPage()->isVisibleTo(&over));
    EXPECT_FALSE(over.VoicePage()->isVisibleTo(&over));
    EXPECT_FALSE(over.FeaturePage()->isVisibleTo(&over));
    // The frame sits inside the dialog, in the dialog's own coordinates.
    EXPECT_EQ(over.Frame()->geometry(), QRect(460, 100, 752, 504));
    EXPECT_EQ(over.VersionLabel()->text(), "Version 07.00.06");
    const struct {
        SettingsDialog::Control id;
        QPoint position;
        int bitmap;
    } buttons[] = {
        {SettingsDialog::kScreenTab, {434, 40}, 156},  // selected
        {SettingsDialog::kVoiceTab, {599, 40}, 163},
        {SettingsDialog::kFeatureTab, {764, 40}, 154},
        {SettingsDialog::kSave, {460, 632}, 142},
        {SettingsDialog::kInitial, {720, 632}, 139},
        {SettingsDialog::kBack, {980, 632}, 136},
        {SettingsDialog::kClose, {1248, 0}, 466},
    };
    // The tabs sit 165 pixels apart (434, 599, 764) and the bottom buttons 260 apart (460, 720,
    // 980). Every button must fit inside the dialog.
    for (const auto& b : buttons) {
        SkinButton* button = over.Button(b.id);
        ASSERT_NE(button, nullptr) << b.id;
        EXPECT_EQ(button->pos(), b.position) << b.id;
        EXPECT_EQ(button->ShownBitmap(), b.bitmap) << b.id;
        EXPECT_TRUE(over.rect().contains(button->geometry())) << b.id;
    }
}

// Each tab shows only its page and takes its selected look, and no other tab keeps a selected
// look.
TEST_F(SettingsDialogTest, TabsShowTheirPageWithTheSelectedLook)
{
    Open();
    const struct {
        SettingsDialog::Control tab;
        int page;
        int selected;
    } tabs[] = {
        {SettingsDialog::kVoiceTab, SettingsDialog::kVoicePage, 162},
        {SettingsDialog::kFeatureTab, SettingsDialog::kFeaturePage, 153},
        {SettingsDialog::kScreenTab, SettingsDialog::kScreenPage, 156},
    };
    // The list ends on the screen tab, so the dialog is left in its opening state. kNoPage then
    // hides every page.
    for (const auto& t : tabs) {
        Click(t.tab);
        EXPECT_EQ(dialog->CurrentPage(), t.page);
        EXPECT_EQ(dialog->ScreenPage()->isVisible(), t.page == SettingsDialog::kScreenPage);
        EXPECT_EQ(dialog->VoicePage()->isVisible(), t.page == SettingsDialog::kVoicePage);
        EXPECT_EQ(dialog->FeaturePage()->isVisible(), t.page == SettingsDialog::kFeaturePage);
        EXPECT_EQ(dialog->Button(t.tab)->ShownBitmap(), t.selected);
        for (const auto& other : tabs) {
            if (other.tab != t.tab) {
                EXPECT_NE(dialog->Button(other.tab)->ShownBitmap(), other.selected) << other.tab;
            }
        }
    }
    dialog->ShowPage(SettingsDialog::kNoPage);
    EXPECT_FALSE(dialog->ScreenPage()->isVisible() || dialog->VoicePage()->isVisible() ||
                 dialog->FeaturePage()->isVisible());
}

// A volume change marks the store modified, so Back asks what to do. Either answer leaves the
// store unmodified, and only "save" changes the disk.
TEST_F(SettingsDialogTest, LeavingAfterAVolumeChangeAsksAndDoesWhatThePlayerChose)
{
    const struct {
        const char* name;
        std::vector<ModalDriver::Action> answers;
        int musicOnDisk;
        int musicInMemory;
    } cases[] = {
        {"without saving", {Press(&CloseQuestionDialog::DiscardButton)}, 30, 30},
        {"saving", {Press(&CloseQuestionDialog::SaveButton)}, 55, 55},
        // Cancel stays; the second Back asks again.
        {"cancel first",
         {Press(&CloseQuestionDialog::CancelButton), Press(&CloseQuestionDialog::DiscardButton)},
         30,
         30},
    };
    // musicOnDisk 30 is the music volume stored in the default user file. "Without saving" also
    // puts the in-memory value back to 30.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        MoveMusicVolume(55);
        EXPECT_EQ(dialog->VoicePage()->VolumeLabel(0)->text(), "55");
        EXPECT_TRUE(Store().IsModified());
        ModalDriver driver;
        for (const auto& answer : c.answers)
            driver.Then(answer);
        // One Back is pressed per queued answer. After Cancel the dialog stays open, so the second
        // Back asks again.
        for (size_t i = 0; i < c.answers.size(); ++i) {
            EXPECT_FALSE(Ended());
            Click(SettingsDialog::kBack);
        }
        EXPECT_EQ(driver.Handled(), static_cast<int>(c.answers.size()));
        EXPECT_TRUE(Ended());
        EXPECT_FALSE(dialog->ClosedLauncher());
        EXPECT_FALSE(Store().IsModified());
        // A save writes the music volume under both keys.
        EXPECT_EQ(folder.OnDisk("Ini.ConfigR.ConfigId_057"), std::to_string(c.musicOnDisk));
        EXPECT_EQ(folder.OnDisk("Ini.Config.Sound.Volume.Bgm"), std::to_string(c.musicOnDisk));
        EXPECT_EQ(Store().ReadInt(SettingKeys::kCopyBgm), c.musicInMemory);
        EXPECT_TRUE(ui.messages.empty());
    }
}

// Close and Escape end the launcher with result 1, while Back ends only the dialog with result 0.
// Enter ends nothing.
TEST_F(SettingsDialogTest, CloseAndEscapeEndTheLauncherTooBackAndEnterDoNot)
{
    enum class Way { Close, Escape, Back, Enter };
    const struct {
        Way way;
        bool ended;
        bool closedLauncher;
    } cases[] = {
        {Way::Close, true, true},
        {Way::Escape, true, true},
        {Way::Back, true, false},
        {Way::Enter, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.way));
        Open();
        ModalDriver driver;
        switch (c.way) {
        case Way::Close:
            Click(SettingsDialog::kClose);
            break;
        case Way::Escape:
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
            break;
        case Way::Back:
            Click(SettingsDialog::kBack);
            break;
        case Way::Enter:
            dialog->ShowPage(SettingsDialog::kFeaturePage);
            // Return on this feature page button must not press it. Pressing it would record a
            // message, which the check below would catch.
            QTest::keyClick(dialog->FeaturePage()->Button(1033), Qt::Key_Return);
            break;
        }
        EXPECT_EQ(driver.Handled(), 0) << "nothing changed, nothing to ask";
        EXPECT_EQ(Ended(), c.ended);
        EXPECT_EQ(dialog->ClosedLauncher(), c.closedLauncher);
        // The result is checked only for the cases that ended, since an open dialog has no result
        // yet.
        if (c.ended) {
            EXPECT_EQ(dialog->result(), c.closedLauncher ? 1 : 0);
        }
        EXPECT_TRUE(ui.messages.empty()) << "Enter pressed no button";
    }
}

// Cancel on Close keeps the dialog. Escape then asks again, and Save ends the launcher with the
// new volume on disk.
TEST_F(SettingsDialogTest, CloseAsksLikeBackBeforeEndingTheLauncher)
{
    Open();
    MoveMusicVolume(70);
    ModalDriver driver;
    driver.Then(Press(&CloseQuestionDialog::CancelButton));
    Click(SettingsDialog::kClose);
    EXPECT_FALSE(Ended());
    EXPECT_FALSE(dialog->ClosedLauncher());
    // The second answer is queued after the first question was handled, so the driver ends with
    // two handled.
    driver.Then(Press(&CloseQuestionDialog::SaveButton));
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(driver.Handled(), 2);
    EXPECT_TRUE(Ended());
    EXPECT_TRUE(dialog->ClosedLauncher());
    EXPECT_EQ(folder.OnDisk("Ini.ConfigR.ConfigId_057"), "70");
}

// A width the size list does not contain is shown as the first entry. Showing it writes nothing,
// so the file stays byte for byte the same.
TEST_F(SettingsDialogTest, AStoredWidthOutsideTheListSelectsTheFirstSizeWithoutWriting)
{
    const std::string file = "Ini = { Windows = { Width = 1024, Height = 768, Initialized = true },\n"
                             "        Config = { Simple = { DrawLevel = 4 } }, Version = 70006 }\n";
    folder.WriteUserFile(file);
    Open(file);
    const std::string before = ReadWholeFile(folder.UserFile());
    EXPECT_EQ(dialog->ScreenPage()->SizeList()->currentIndex(), 0);
    EXPECT_EQ(dialog->ScreenPage()->SizeList()->currentText(), "1280*720 (16:9)");
    EXPECT_FALSE(Store().IsModified());
    // Reading with a 0 to 5000 range shows that 1024 is still stored, not replaced by the shown
    // first size.
    EXPECT_EQ(Store().ReadInt("Ini.Windows.Width", 0, 5000), 1024);
    ModalDriver driver;
    Click(SettingsDialog::kBack);
    EXPECT_EQ(driver.Handled(), 0);
    EXPECT_EQ(ReadWholeFile(folder.UserFile()), before);
}

// In virtual full screen the size list is disabled. Switching to window mode enables it and clears
// the flag, but keeps the stored size and interface size.
TEST_F(SettingsDialogTest, LeavingVirtualFullScreenEnablesTheSizeListWithoutChangingTheSize)
{
    const std::string file = "Ini = { Windows = { Width = 1600, Height = 900, Initialized = true,\n"
                             "                    VirtualFullScreen = true, FullScreen = false },\n"
                             "        Config = { Simple = { DrawLevel = 4 }, Screen = { InterfaceSize = 3 } },\n"
                             "        Version = 70006 }\n";
    Open(file);
    DisplayPage* page = dialog->ScreenPage();
    EXPECT_TRUE(page->ModeButton(ScreenPageLogic::kVirtualFullScreen)->isChecked());
    EXPECT_FALSE(page->SizeList()->isEnabled());

    page->ModeButton(ScreenPageLogic::kWindowMode)->click();
    EXPECT_TRUE(page->SizeList()->isEnabled());
    EXPECT_FALSE(Store().ReadBool(SettingKeys::kVirtualFullScreen));
    EXPECT_EQ(Store().ReadInt(SettingKeys::kInterfaceSize), 3);
    EXPECT_EQ(Store().ReadInt(SettingKeys::kWindowWidth), 1600);
    EXPECT_EQ(Store().ReadInt(SettingKeys::kWindowHeight), 900);

    // Choosing a size writes it.
    QTest::keyClick(page->SizeList(), Qt::Key_Down);
    EXPECT_EQ(Store().ReadInt(SettingKeys::kWindowWidth), 1680);
    EXPECT_EQ(Store().ReadInt(SettingKeys::kWindowHeight), 1050);
    EXPECT_EQ(folder.OnDisk("Ini.Windows.Width"), "1600") << "not saved yet";
}

// Saving removes data/version.ver only when the download choice differs from the one loaded.
// Stepping down and back up is no change.
TEST_F(SettingsDialogTest, SavingAChangedDownloadChoiceRemovesTheVersionFile)
{
    const struct {
        const char* name;
        std::vector<Qt::Key> keys;
        bool versionFile;
        bool removed;
    } cases[] = {
        {"second entry", {Qt::Key_Down}, true, true},
        {"second and back to the first", {Qt::Key_Down, Qt::Key_Up}, true, false},
        {"no version file to remove", {Qt::Key_Down}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        // Cleared after Open, so only this case's Save message (205) is compared.
        ui.Clear();
        const std::string version = folder.DataFile("version.ver");
        if (c.versionFile)
            folder.directory.WriteFile("data/version.ver", "70006");
        dialog->ShowPage(SettingsDialog::kFeaturePage);
        for (const Qt::Key key : c.keys)
            QTest::keyClick(dialog->FeaturePage()->DownloadList(), key);
        Click(SettingsDialog::kSave);
        EXPECT_EQ(ui.TextNumbers(), std::vector<int>{205});
        EXPECT_EQ(fs::exists(version), c.versionFile && !c.removed);
        EXPECT_FALSE(Ended());
        // Removed at the end of each case so the next case decides for itself whether the file
        // exists.
        fs::remove(version);
    }
}

// A save chosen through the close question also removes the version file and writes the new
// download choice.
TEST_F(SettingsDialogTest, SavingAfterLeavingRemovesTheVersionFileToo)
{
    Open();
    folder.directory.WriteFile("data/version.ver", "70006");
    dialog->ShowPage(SettingsDialog::kFeaturePage);
    QTest::keyClick(dialog->FeaturePage()->DownloadList(), Qt::Key_Down);
    ModalDriver driver;
    driver.Then(Press(&CloseQuestionDialog::SaveButton));
    Click(SettingsDialog::kBack);
    EXPECT_TRUE(Ended());
    EXPECT_FALSE(fs::exists(folder.DataFile("version.ver")));
    EXPECT_EQ(folder.OnDisk("Ini.DataDownload"), "1");
}

// A successful Save writes the screen scale keys along with the volume. A failed one reports 206,
// leaves the disk value at 40 and still clears the modified flag, so Back then asks nothing.
TEST_F(SettingsDialogTest, SaveWritesTheScaleKeysAndAFailedSaveIsNotAskedAgain)
{
    Open();
    MoveMusicVolume(40);
    Click(SettingsDialog::kSave);
    EXPECT_EQ(ui.TextNumbers(), std::vector<int>{205});
    for (const auto& [path, value] : {std::pair{"Ini.Config.Screen.MaxScale", "1"},
                                      std::pair{"Ini.Config.Screen.PreferredScale", "1"},
                                      std::pair{"Ini.Config.Screen.ReferenceResolution.X", "1280"},
                                      std::pair{"Ini.Config.Screen.ReferenceResolution.Y", "720"},
                                      std::pair{"Ini.ConfigR.ConfigId_057", "40"}})
        EXPECT_EQ(folder.OnDisk(path), value) << path;

    // The writer's temporary name taken: the file cannot be replaced.
    MoveMusicVolume(45);
    // Creating a folder at the user file's name plus "#" makes the replacing write fail.
    fs::create_directory(folder.UserFile() + "#");
    ui.Clear();
    Click(SettingsDialog::kSave);
    EXPECT_EQ(ui.TextNumbers(), std::vector<int>{206});
    EXPECT_EQ(folder.OnDisk("Ini.ConfigR.ConfigId_057"), "40");
    EXPECT_FALSE(Store().IsModified());
    ModalDriver driver;
    Click(SettingsDialog::kBack);
    EXPECT_EQ(driver.Handled(), 0);
    EXPECT_TRUE(Ended());
}

// Initial asks first. Cancel keeps the moved volume unsaved (disk stays at 30), while OK resets to
// defaults, saves them and checks virtual full screen.
TEST_F(SettingsDialogTest, InitialAsksAndResetsOnlyWhenConfirmed)
{
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        Open();
        MoveMusicVolume(20);
        ModalDriver driver;
        QString asked;
        driver.Then([&](QWidget* modal) {
            auto* question = qobject_cast<WarningDialog*>(modal);
            ASSERT_NE(question, nullptr);
            asked = question->Text();
            (confirm ? question->OkButton() : question->CancelButton())->click();
        });
        Click(SettingsDialog::kInitial);
        EXPECT_EQ(driver.Handled(), 1);
        EXPECT_EQ(asked.toStdString(), Texts().Text(207));
        // The defaults put music at 50 and save them.
        const int music = confirm ? 50 : 20;
        EXPECT_EQ(dialog->VoicePage()->VolumeBar(0)->value(), music);
        EXPECT_EQ(dialog->VoicePage()->VolumeLabel(0)->text(), QString::number(music));
        EXPECT_EQ(Store().IsModified(), !confirm);
        EXPECT_EQ(folder.OnDisk("Ini.ConfigR.ConfigId_057"), confirm ? "50" : "30");
        EXPECT_EQ(dialog->ScreenPage()->ModeButton(ScreenPageLogic::kVirtualFullScreen)->isChecked(), confirm);
        EXPECT_FALSE(Ended());
    }
}

// Button 1032 writes the export file and 1033 reads it back. Reading restores the exported music
// volume 30 over the moved 90. A missing file (209) and an unwritable place (204) each report
// their own message.
TEST_F(SettingsDialogTest, ExportAndImportTellTheirOutcomeAndImportRefreshesThePages)
{
    Open();
    dialog->ShowPage(SettingsDialog::kFeaturePage);
    FeaturesPage* page = dialog->FeaturePage();
    page->Button(1032)->click();
    MoveMusicVolume(90);
    page->Button(1033)->click();
    EXPECT_EQ(ui.TextNumbers(), (std::vector<int>{203, 208}));
    EXPECT_EQ(dialog->VoicePage()->VolumeBar(0)->value(), 30);
    EXPECT_EQ(Store().ReadInt(SettingKeys::kCopyBgm), 30);

    // No export file to read; then no place to write one.
    const std::string exported = folder.DataFile(UserSettings::kExportFileName);
    fs::remove(exported);
    MoveMusicVolume(90);
    page->Button(1033)->click();
    // Folders at the export name and at its "#" name leave the writer no place to put the file.
    fs::create_directory(exported);
    fs::create_directory(exported + "#");
    page->Button(1032)->click();
    EXPECT_EQ(ui.TextNumbers(), (std::vector<int>{203, 208, 209, 204}));
    EXPECT_EQ(dialog->VoicePage()->VolumeBar(0)->value(), 90);
}

// Feature buttons 1036, 1044 and 1061 run the caller's actions in order, each with the dialog as
// parent. The null third action runs nothing, and none of them changes the settings.
TEST_F(SettingsDialogTest, FeaturePageRunsTheCallersActionsOverTheDialog)
{
    std::vector<std::pair<std::string, QWidget*>> runs;
    auto record = [&runs](std::string name) {
        return [&runs, name](QWidget* parent) { runs.emplace_back(name, parent); };
    };
    SettingsDialog::Setup setup;
    setup.actions = {record("connection"), record("report"), nullptr};
    Open(SettingsFolder::kUserFile, std::move(setup));
    dialog->ShowPage(SettingsDialog::kFeaturePage);
    for (const int id : {1036, 1044, 1061})
        dialog->FeaturePage()->Button(id)->click();
    const std::vector<std::pair<std::string, QWidget*>> expected{{"connection", dialog.get()},
                                                                 {"report", dialog.get()}};
    EXPECT_EQ(runs, expected);
    EXPECT_FALSE(Store().IsModified());
}

// Every edition shows the stored download choice (index 1). Overseas locks the list, and bare mode
// disables the feature tab.
TEST_F(SettingsDialogTest, EditionDecidesWhatCanBeChanged)
{
    const struct {
        bool overseas;
        bool bareMode;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    std::string file = SettingsFolder::kUserFile;
    // 16 is the length of "DataDownload = 0", so exactly that setting becomes 1.
    file.replace(file.find("DataDownload = 0"), 16, "DataDownload = 1");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.overseas << c.bareMode);
        SettingsDialog::Setup setup;
        setup.overseas = c.overseas;
        setup.bareMode = c.bareMode;
        Open(file, setup);
        QComboBox* list = dialog->FeaturePage()->DownloadList();
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->currentIndex(), 1) << "shown in every edition";
        EXPECT_EQ(list->isEnabled(), !c.overseas);
        EXPECT_EQ(dialog->Button(SettingsDialog::kFeatureTab)->isEnabled(), !c.bareMode);
    }
}

// The texts a page shows: labels, buttons and group titles.
QStringList ShownTexts(QWidget& page)
{
    // Only widgets visible within the page count, so texts in hidden groups are left out.
    QStringList texts;
    for (QWidget* child : page.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&page))
            continue;
        if (auto* label = qobject_cast<QLabel*>(child))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(child))
            texts << button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(child))
            texts << group->title();
    }
    return texts;
}

// Whether the whole text of `control` shows within its bounds.
bool TextFits(QWidget& control)
{
    // A wrapping label fits when the height its text needs at its width is no more than its
    // height. Other controls compare their preferred width with their actual width.
    auto* label = qobject_cast<QLabel*>(&control);
    if (label && label->wordWrap())
        return label->heightForWidth(label->width()) <= label->height();
    return control.sizeHint().width() <= control.width();
}

// A control by its identifier, or by its text when it has none.
std::string Describe(QWidget& control)
{
    // Prefers the identifier, then the label text, then the class name, so failure messages name
    // the control.
    if (!control.objectName().isEmpty())
        return control.objectName().toStdString();
    if (auto* label = qobject_cast<QLabel*>(&control))
        return label->text().toStdString();
    return control.metaObject()->className();
}

// Every listed text number must be non-empty and appear on its page, and no visible control may
// leave the page, clip its text or overlap another. The voice list has no 565 or 567, whose group
// is hidden, and the Wine list has no 710 or 711, whose labels can carry the not-installed note.
TEST_F(SettingsDialogTest, PagesShowTheirTextsWhollyAndWithoutOverlap)
{
    // A Windows game, so the Wine page exists and is checked too.
    WindowsGame();
    Open();
    const struct {
        QWidget* page;
        std::vector<int> texts;
    } pages[] = {
        {dialog->ScreenPage(), {117, 540, 541, 542, 543, 544, 545, 546, 547, 620}},
        {dialog->VoicePage(), {560, 561, 562, 563, 564, 566}},
        {dialog->FeaturePage(), {530, 531, 532, 552, 553, 554, 555, 556, 557, 614, 615, 616, 625, 626}},
        {dialog->RunnerPage(), {690, 691, 692, 693, 694, 700, 701, 702, 706, 707, 708, 709, 713, 714}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.page->objectName().toStdString());
        const QStringList shown = ShownTexts(*page.page);
        for (const int number : page.texts) {
            const QString text = QString::fromStdString(Texts().Text(number));
            EXPECT_FALSE(text.isEmpty()) << number;
            EXPECT_TRUE(shown.contains(text)) << number;
        }

        // Group boxes frame other controls; the controls themselves must not
        // cover one another or leave the page.
        std::vector<std::pair<QWidget*, QRect>> controls;
        // Positions are mapped into page coordinates, because controls inside group boxes report
        // positions relative to their box.
        for (QWidget* child : page.page->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QLabel*>(child) || qobject_cast<QAbstractButton*>(child) ||
                                 qobject_cast<QComboBox*>(child) || qobject_cast<QSlider*>(child);
            if (control && child->isVisibleTo(page.page))
                controls.emplace_back(child, QRect(child->mapTo(page.page, QPoint(0, 0)), child->size()));
        }
        for (size_t i = 0; i < controls.size(); ++i) {
            const auto& [control, area] = controls[i];
            EXPECT_TRUE(page.page->rect().contains(area)) << Describe(*control);
            EXPECT_TRUE(TextFits(*control)) << Describe(*control);
            // Each pair is compared once, starting after i.
            for (size_t j = i + 1; j < controls.size(); ++j) {
                EXPECT_FALSE(area.intersects(controls[j].second))
                    << Describe(*control) << " / " << Describe(*controls[j].first);
            }
        }
    }
}

// Dragging the dialog's skin by (60, 40) moves the dialog by that much, and the main window keeps
// the same geometry.
TEST_F(SettingsDialogTest, DraggingMovesTheMainWindowAlong)
{
    QWidget main;
    main.setGeometry(100, 100, 1280, 720);
    main.show();
    folder.Load();
    SettingsDialog over(Using(Store()), &main);
    over.show();
    const QPoint start = over.pos();
    over.Skin().OnButtonDown({200, 10});
    over.Skin().OnMouseMove({260, 50});
    over.Skin().OnButtonUp();
    EXPECT_EQ(over.pos(), start + QPoint(60, 40));
    EXPECT_EQ(main.geometry(), over.geometry());
}

// The Wine tab exists only when the game file is a Windows program. It sits 165 pixels after the
// feature tab at 929, and shows 472 while selected and 473 otherwise.
TEST_F(SettingsDialogTest, WinePageIsOfferedOnlyForAWindowsGame)
{
    const struct {
        const char* name;
        std::string game;
        bool offered;
    } cases[] = {
        {"Windows program", testsupport::WindowsProgramBytes(), true},
        {"native stand-in", "#!/bin/sh\nexit 0\n", false},
        {"no game", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first so each case starts with no game file, or with only the content written
        // below.
        fs::remove(folder.game + "/zarn.exe");
        if (!c.game.empty())
            folder.directory.WriteFile("game/zarn.exe", c.game);
        Open();
        EXPECT_EQ(dialog->RunnerPage() != nullptr, c.offered);
        SkinButton* tab = dialog->Button(SettingsDialog::kRunnerTab);
        ASSERT_EQ(tab != nullptr, c.offered);
        if (!c.offered)
            continue;
        EXPECT_EQ(tab->pos(), QPoint(929, 40));
        EXPECT_EQ(tab->ShownBitmap(), 473);
        tab->click();
        EXPECT_EQ(dialog->CurrentPage(), SettingsDialog::kRunnerPage);
        EXPECT_TRUE(dialog->RunnerPage()->isVisible());
        EXPECT_FALSE(dialog->ScreenPage()->isVisible());
        EXPECT_EQ(tab->ShownBitmap(), 472);
        Click(SettingsDialog::kScreenTab);
        EXPECT_FALSE(dialog->RunnerPage()->isVisible());
        EXPECT_EQ(tab->ShownBitmap(), 473);
    }
}

// A custom folder is checked as it is chosen. An empty folder gives the not-found text, and a
// folder with an executable bin/wine64 shows its path and reported version. Nothing is stored
// until Save, and Save refuses a command without %command%.
TEST_F(SettingsDialogTest, WinePageChecksTheChosenFolderAndSavesWithTheDialog)
{
    WindowsGame();
    const std::string wine = folder.directory.WriteFile("Wine 9/bin/wine64", "#!/bin/sh\necho 'wine-9.0 (Staging)'\n");
    ::chmod(wine.c_str(), 0755);
    fs::create_directories(folder.directory / "empty");
    Open();
    WinePage* page = dialog->RunnerPage();
    ASSERT_NE(page, nullptr);
    dialog->ShowPage(SettingsDialog::kRunnerPage);
    EXPECT_TRUE(page->Find<QRadioButton>(WinePage::kSystemWine)->isChecked()) << "the default";
    EXPECT_FALSE(page->Find<QLineEdit>(WinePage::kFolder)->isEnabled());

    std::vector<QString> starts;
    QString answer = QString::fromStdString(folder.directory / "empty");
    page->SetFolderChooser([&](QWidget*, const QString& start) {
        starts.push_back(start);
        return answer;
    });
    page->Find<QRadioButton>(WinePage::kCustomWine)->click();
    EXPECT_TRUE(page->Find<QLineEdit>(WinePage::kFolder)->isEnabled());
    page->Find<QPushButton>(WinePage::kBrowse)->click();
    const QLabel* check = page->Find<QLabel>(WinePage::kCheck);
    EXPECT_EQ(check->text().toStdString(), Texts().Text(RunnerPageLogic::kNoCustomWineText));

    answer = QString::fromStdString(folder.directory / "Wine 9");
    page->Find<QPushButton>(WinePage::kBrowse)->click();
    // The second Browse starts at the folder the first one returned.
    EXPECT_EQ(starts.back().toStdString(), folder.directory / "empty") << "starts at the folder chosen before";
    EXPECT_TRUE(check->text().contains("bin/wine64")) << check->text().toStdString();
    EXPECT_TRUE(check->text().contains("wine-9.0 (Staging)")) << check->text().toStdString();
    EXPECT_FALSE(platform::registry::ReadDword("Software\\ORMA\\ZARNORBIT\\Settings", "RunnerKind"))
        << "nothing stored before Save";

    // A launch command the game could not start with is refused at Save.
    QTest::keyClicks(page->Find<QLineEdit>(WinePage::kLaunchCommand), "taskset -c 0-3");
    Click(SettingsDialog::kSave);
    EXPECT_EQ(ui.TextNumbers(), std::vector<int>{RunnerPageLogic::kInvalidText});
    // keyClicks appends at the cursor, giving "taskset -c 0-3 %command%".
    QTest::keyClicks(page->Find<QLineEdit>(WinePage::kLaunchCommand), " %command%");
    page->Find<QCheckBox>(WinePage::kEsync)->click();
    Click(SettingsDialog::kSave);
    EXPECT_EQ(ui.TextNumbers(), (std::vector<int>{RunnerPageLogic::kInvalidText, 205}));
    const platform::RunnerSettings stored = LoadRunnerSettings(folder.game, folder.data);
    EXPECT_EQ(stored.kind, platform::RunnerKind::CustomWine);
    EXPECT_EQ(stored.folder, folder.directory / "Wine 9");
    EXPECT_EQ(stored.launchTemplate, "taskset -c 0-3 %command%");
    // The single click on esync leaves it stored off.
    EXPECT_FALSE(stored.esync);

    // A change on this page alone is asked about when leaving.
    page->Find<QRadioButton>(WinePage::kProton)->click();
    ModalDriver driver;
    driver.Then(Press(&CloseQuestionDialog::DiscardButton));
    Click(SettingsDialog::kBack);
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(LoadRunnerSettings(folder.game, folder.data).kind, platform::RunnerKind::CustomWine);
}

// An existing prefix can be opened and reset. Reset asks first, Cancel keeps the prefix, and OK
// removes it with one notice and disables both buttons, while the user file stays.
TEST_F(SettingsDialogTest, WinePageOpensAndResetsThePrefixAfterAsking)
{
    WindowsGame();
    const std::string prefix = PrefixFolder(folder.game, folder.data);
    // A file inside the prefix makes the prefix exist, so both prefix buttons start enabled.
    folder.directory.WriteFile(fs::relative(prefix, folder.directory.Path()).string() + "/system.reg", "registry");
    Open();
    WinePage* page = dialog->RunnerPage();
    ASSERT_NE(page, nullptr);
    std::vector<std::string> opened;
    page->SetFolderOpener([&](const std::string& path) { opened.push_back(path); });
    auto* open = page->Find<QPushButton>(WinePage::kOpenPrefix);
    auto* reset = page->Find<QPushButton>(WinePage::kResetPrefix);
    ASSERT_TRUE(open->isEnabled() && reset->isEnabled());
    open->click();
    EXPECT_EQ(opened, std::vector<std::string>{prefix});

    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        ModalDriver driver;
        QString asked;
        driver.Then([&](QWidget* modal) {
            auto* question = qobject_cast<WarningDialog*>(modal);
            ASSERT_NE(question, nullptr);
            asked = question->Text();
            (confirm ? question->OkButton() : question->CancelButton())->click();
        });
        reset->click();
        EXPECT_EQ(driver.Handled(), 1);
        EXPECT_EQ(asked.toStdString(), Texts().Text(RunnerPageLogic::kPrefixResetQuestion));
        EXPECT_EQ(fs::exists(prefix + "/system.reg"), !confirm);
    }
    // Only the confirmed reset reports anything. The cancelled one leaves no message.
    EXPECT_EQ(ui.TextNumbers(), std::vector<int>{RunnerPageLogic::kPrefixRemovedText});
    EXPECT_FALSE(open->isEnabled() || reset->isEnabled()) << "nothing left to open or reset";
    EXPECT_TRUE(fs::exists(folder.UserFile()));
}
