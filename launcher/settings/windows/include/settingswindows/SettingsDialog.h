#pragma once

#include <memory>
#include <string>

#include <QLabel>

#include "settings/ConfigDialogLogic.h"
#include "settings/ConfigDialogWindows.h"
#include "settingswindows/DialogFrame.h"
#include "settingswindows/FeaturePageActions.h"
#include "toolkit/SkinButton.h"
#include "toolkit/SkinnedDialog.h"

class FeaturesPage;
class WinePage;
class DisplayPage;
class SoundPage;

// The settings dialog (template 130): laid over the main window at its
// size, with the Screen, Voice and Feature pages in a frame, and the Wine
// page when the game is a Windows program. The pages write the settings in
// memory; Save, or saving when leaving, writes the file (and the Wine
// choices to the launcher's registry file). × and Escape leave like Back and then close the launcher as well,
// which the caller learns from ClosedLauncher().
class SettingsDialog : public SkinnedDialog, private ConfigDialogWindows {
    Q_OBJECT

public:
    static constexpr int kTemplate = 130;
    static constexpr int kBackground = 463;
    static constexpr int kBackgroundRight = 462;
    static constexpr int kPagePanel = 467;
    static constexpr QPoint kPagePanelPosition{434, 74};
    // Like the main window it lies on: dragged from anywhere.
    static constexpr int kDragBandHeight = 720;

    // Page numbers of ShowPage; kNoPage hides them all.
    static constexpr int kScreenPage = 2;
    static constexpr int kVoicePage = 4;
    static constexpr int kFeaturePage = 5;
    static constexpr int kNoPage = 6;
    static constexpr int kRunnerPage = 7;

    // The dialog's control identifiers.
    enum Control {
        kScreenTab = 1011,
        kVoiceTab = 1013,
        kFeatureTab = 1014,
        kRunnerTab = 1020,
        kSave = 1015,
        kInitial = 1016,
        kBack = 1018,
        kClose = 1007,
        kVersion = 1088,
    };

    struct Setup {
        UserSettings* settings = nullptr;  // the launcher's Settings() when not given
        bool overseas = false;           // the download choice cannot be changed
        bool bareMode = false;           // no Feature page
        FeaturePageActions actions;
        // Where the game is and where its prefix goes; empty: the settings' folders.
        std::string launcherDirectory;
        std::string dataDirectory;
    };

    explicit SettingsDialog(Setup setup, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    void ShowPage(int page);
    int CurrentPage() const { return currentPage_; }
    // Reads the Screen and Voice pages and the Feature page's choices again.
    void RefreshPages() override;
    // The dialog ended through × or Escape: the launcher is to close.
    bool ClosedLauncher() const { return closedLauncher_; }

    SkinButton* Button(Control id) const;
    DialogFrame* Frame() { return &frame_; }
    DisplayPage* ScreenPage() const { return screen_; }
    SoundPage* VoicePage() const { return voice_; }
    FeaturesPage* FeaturePage() const { return feature_; }
    // None when the game needs no runner.
    WinePage* RunnerPage() const { return runner_; }
    const QLabel* VersionLabel() const { return &version_; }

protected:
    void PaintContent(QPainter& painter) override;
    // Enter does nothing; Escape is handled by reject().
    void keyPressEvent(QKeyEvent* event) override;
    // Escape and the system's close act as ×.
    void reject() override { Leave(true); }
    // The main window follows a drag of this one.
    void moveEvent(QMoveEvent* event) override;
    // The mouse entering a page makes this dialog active again and gives the
    // frame the focus, so that the keyboard follows the pages.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tab {
        Control id;
        int page;
        int normal, hover, pressed, selected;
        QPoint position;
    };
    static const Tab kTabs[4];

    SkinButton* AddButton(Control id, QPoint position, int normal, int hover, int pressed);
    void Leave(bool closeLauncher);

    // ConfigDialogWindows
    void ShowNotice(int textNumber) override;
    bool ConfirmReset() override;
    int AskBeforeLeaving() override;

    UserSettings& settings_;
    std::unique_ptr<RunnerPageLogic> runnerLogic_;
    ConfigDialogLogic logic_;
    DialogFrame frame_;
    DisplayPage* screen_;
    SoundPage* voice_;
    FeaturesPage* feature_;
    WinePage* runner_ = nullptr;
    QLabel version_;
    int currentPage_ = kScreenPage;
    bool closedLauncher_ = false;
};
