#pragma once

#include <functional>
#include <string>

#include <QString>
#include <QWidget>

#include "settings/RunnerPageLogic.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The Wine page of the settings dialog: how the game, a Windows program,
// starts here. Every choice goes to the page's logic at once; the dialog's
// Save stores them.
class WinePage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTemplate = 206;

    // The page's controls.
    enum Control {
        kSystemWine = 1201,
        kCustomWine = 1202,
        kProton = 1203,
        kFolder = 1204,
        kBrowse = 1205,
        kCheck = 1206,
        kPrefix = 1207,
        kOpenPrefix = 1208,
        kResetPrefix = 1209,
        kEsync = 1210,
        kFsync = 1211,
        kDxvkHud = 1212,
        kGamemode = 1213,
        kMangohud = 1214,
        kLaunchCommand = 1215,
        kVariables = 1216,
    };

    // Asks for a folder, starting at the one given; empty when none was chosen.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;
    // Shows a folder to the player.
    using FolderOpener = std::function<void(const std::string& folder)>;

    WinePage(RunnerPageLogic& logic, QWidget* parent);

    // Shows the logic's choices again, and checks the chosen runner.
    void Refresh();

    // Tests put their own in place of the file dialog and the desktop.
    void SetFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }
    void SetFolderOpener(FolderOpener opener) { openFolder_ = std::move(opener); }

    template <typename ControlType>
    ControlType* Find(Control id) const
    {
        return findChild<ControlType*>(QString::number(id));
    }

private:
    QRadioButton* KindButton(platform::RunnerKind kind) const;
    void ChooseKind(platform::RunnerKind kind);
    void ChooseFolder(const QString& folder);
    void Browse();
    void ShowCheck();
    void ShowPrefix();
    void ResetPrefix();
    // A path cut in its middle to fit `width` in `label`'s font.
    static QString Fitted(const QLabel& label, const std::string& path, int width);

    RunnerPageLogic& logic_;
    FolderChooser chooseFolder_;
    FolderOpener openFolder_;
    QRadioButton* kinds_[3]{};
    QLineEdit* folder_;
    QPushButton* browse_;
    QLabel* check_;
    QLabel* prefix_;
    QPushButton* openPrefix_;
    QPushButton* resetPrefix_;
    QCheckBox* esync_;
    QCheckBox* fsync_;
    QCheckBox* dxvkHud_;
    QCheckBox* gamemode_;
    QCheckBox* mangohud_;
    QLineEdit* launchCommand_;
    QPlainTextEdit* variables_;
};
