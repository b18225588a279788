/*
 * Builds the Wine page of the settings dialog over a shared RunnerPageLogic. It has a kind choice
 * with a runner folder and its check result, a prefix row with open and reset buttons, wrapper and
 * sync checkboxes, a launch command line and environment lines. Each control writes to the logic
 * as it changes, and the page only reads the logic back: in Refresh, and in ShowCheck and
 * ShowPrefix after changes that affect them. The folder chooser and folder opener are stored
 * callables, which tests can replace. The prefix reset goes through the logic, which calls back
 * into the page to ask the player.
 */
#include "settingswindows/WinePage.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "PageControls.h"
#include "SettingsTexts.h"
#include "host/LauncherUi.h"
#include "host/TableMessage.h"
#include "platform/Desktop.h"
#include "toolkit/WarningDialog.h"

namespace {

using platform::RunnerKind;

// The three kind tables are parallel: entry i of kKinds, kKindTexts and kKindControls describes
// the same radio button.
constexpr RunnerKind kKinds[] = {RunnerKind::SystemWine, RunnerKind::CustomWine, RunnerKind::Proton};
constexpr int kKindTexts[] = {691, 692, 693};
constexpr int kKindControls[] = {WinePage::kSystemWine, WinePage::kCustomWine,
                                 WinePage::kProton};
constexpr int kNotInstalledText = 712;
constexpr int kNoPrefixText = 716;
// The two-button look of a confirmation.
constexpr int kConfirmationStyle = 2;

// Shared setup for the page's push buttons. The rectangle is in page coordinates.
QPushButton* AddButton(QWidget* page, int id, int text, const QRect& rect)
{
    auto* button = PlaceControl<QPushButton>(page, id, rect);
    button->setText(TableText(text));
    // Enter does nothing in the settings dialog.
    button->setAutoDefault(false);
    return button;
}

// A checkbox labelled from the text table. Its clicked signal is connected by the caller.
QCheckBox* AddCheck(QWidget* page, int id, int text, const QRect& rect)
{
    auto* check = PlaceControl<QCheckBox>(page, id, rect);
    check->setText(TableText(text));
    return check;
}

// A wrapper's box: offered when installed, else disabled and saying so.
void OfferWrapper(QCheckBox& box, int text, bool installed)
{
    // Disabled when not installed, so the player cannot click it on. Refresh also unchecks it in
    // that case.
    box.setEnabled(installed);
    // The not-installed note is appended to the wrapper's own name, so the label reads as the name
    // followed by the note.
    box.setText(installed ? TableText(text) : TableText(text) + " " + TableText(kNotInstalledText));
}

}  // namespace

// The default chooser and opener go to the platform dialogs. Tests swap them out so that no real
// dialog or desktop program runs.
WinePage::WinePage(RunnerPageLogic& logic, QWidget* parent)
    : QWidget(parent),
      logic_(logic),
      chooseFolder_([](QWidget* owner, const QString& start) {
          // Returns an empty string when the player cancels, which Browse treats as no choice.
          return QFileDialog::getExistingDirectory(owner, QString(), start);
      }),
      openFolder_([](const std::string& folder) { platform::OpenWithDesktop(folder); })
{
    PreparePage(*this, kTemplate);

    PlaceControl<QGroupBox>(this, 0, {16, 8, 720, 152})->setTitle(TableText(690));
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        // Buttons sit 230 pixels apart: x = 40, 270 and 500, each 220 wide, inside the 720-wide
        // group.
        kinds_[i] = PlaceControl<QRadioButton>(this, kKindControls[i], {40 + static_cast<int>(i) * 230, 32, 220, 28});
        kinds_[i]->setText(TableText(kKindTexts[i]));
        connect(kinds_[i], &QRadioButton::clicked, this, [this, kind = kKinds[i]] { ChooseKind(kind); });
    }
    folder_ = PlaceControl<QLineEdit>(this, kFolder, {40, 66, 540, 28});
    // editingFinished also fires on focus loss or Enter with unchanged text. The comparison
    // against the stored folder keeps such cases from resetting the folder and re-running the
    // check.
    connect(folder_, &QLineEdit::editingFinished, this, [this] {
        if (folder_->text().toStdString() != logic_.Settings().folder)
            ChooseFolder(folder_->text());
    });
    browse_ = AddButton(this, kBrowse, 694, {592, 66, 128, 28});
    connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
    check_ = PlaceControl<QLabel>(this, kCheck, {40, 100, 680, 52});
    check_->setWordWrap(true);

    PlaceControl<QGroupBox>(this, 0, {16, 168, 720, 72})->setTitle(TableText(700));
    prefix_ = PlaceControl<QLabel>(this, kPrefix, {40, 194, 440, 40});
    prefix_->setWordWrap(true);
    openPrefix_ = AddButton(this, kOpenPrefix, 701, {492, 198, 108, 30});
    // Opens whatever folder the logic names as the prefix at click time. The button is enabled
    // only when ShowPrefix found the prefix.
    connect(openPrefix_, &QPushButton::clicked, this, [this] { openFolder_(logic_.PrefixFolder()); });
    resetPrefix_ = AddButton(this, kResetPrefix, 702, {612, 198, 108, 30});
    connect(resetPrefix_, &QPushButton::clicked, this, [this] { ResetPrefix(); });

    PlaceControl<QGroupBox>(this, 0, {16, 248, 720, 248})->setTitle(TableText(706));
    esync_ = AddCheck(this, kEsync, 707, {40, 272, 200, 26});
    // clicked carries the new checked state, so each box hands the logic exactly what the player
    // now sees.
    connect(esync_, &QCheckBox::clicked, this, [this](bool on) { logic_.SetEsync(on); });
    fsync_ = AddCheck(this, kFsync, 708, {250, 272, 200, 26});
    connect(fsync_, &QCheckBox::clicked, this, [this](bool on) { logic_.SetFsync(on); });
    dxvkHud_ = AddCheck(this, kDxvkHud, 709, {460, 272, 260, 26});
    connect(dxvkHud_, &QCheckBox::clicked, this, [this](bool on) { logic_.SetDxvkHud(on); });
    gamemode_ = AddCheck(this, kGamemode, 710, {40, 302, 330, 26});
    connect(gamemode_, &QCheckBox::clicked, this, [this](bool on) { logic_.SetGamemode(on); });
    mangohud_ = AddCheck(this, kMangohud, 711, {380, 302, 340, 26});
    connect(mangohud_, &QCheckBox::clicked, this, [this](bool on) { logic_.SetMangohud(on); });

    PlaceNote(this, 0, 713, {40, 334, 680, 22});
    launchCommand_ = PlaceControl<QLineEdit>(this, kLaunchCommand, {40, 358, 680, 28});
    // The placeholder shows the form a launch command takes. The dialog tests show that a command
    // without %command% is refused at Save.
    launchCommand_->setPlaceholderText("%command%");
    // textEdited fires only on user edits, not on setText, so Refresh can fill this field without
    // writing back.
    connect(launchCommand_, &QLineEdit::textEdited, this,
            [this](const QString& text) { logic_.SetLaunchCommand(text.toStdString()); });
    PlaceNote(this, 0, 714, {40, 392, 680, 22});
    variables_ = PlaceControl<QPlainTextEdit>(this, kVariables, {40, 416, 680, 72});
    variables_->setPlaceholderText("DXVK_ASYNC=1");
    // Unlike textEdited, textChanged also fires on setPlainText, which is why Refresh blocks this
    // widget's signals.
    connect(variables_, &QPlainTextEdit::textChanged, this,
            [this] { logic_.SetVariables(variables_->toPlainText().toStdString()); });
    Refresh();
}

// Maps a kind to its radio button through the parallel tables.
QRadioButton* WinePage::KindButton(RunnerKind kind) const
{
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        if (kKinds[i] == kind)
            return kinds_[i];
    }
    // A kind missing from kKinds falls back to the first button, the system Wine one.
    return kinds_[0];
}

// Shows the logic's current settings in every control, then re-runs the runner check and the
// prefix display.
void WinePage::Refresh()
{
    const platform::RunnerSettings& settings = logic_.Settings();
    KindButton(settings.kind)->setChecked(true);
    // Only a custom Wine or Proton kind takes a folder. For system Wine the folder field and
    // Browse stay disabled but still show the stored folder.
    const bool folderChoice = settings.kind != RunnerKind::SystemWine;
    folder_->setText(QString::fromStdString(settings.folder));
    folder_->setEnabled(folderChoice);
    browse_->setEnabled(folderChoice);
    esync_->setChecked(settings.esync);
    fsync_->setChecked(settings.fsync);
    dxvkHud_->setChecked(settings.dxvkHud);
    OfferWrapper(*gamemode_, 710, logic_.GamemodeInstalled());
    // A wrapper that is stored on but not installed shows unchecked. The stored flag itself is
    // left alone.
    gamemode_->setChecked(settings.gamemode && gamemode_->isEnabled());
    OfferWrapper(*mangohud_, 711, logic_.MangohudInstalled());
    mangohud_->setChecked(settings.mangohud && mangohud_->isEnabled());
    // No signal blocker is needed here, because textEdited does not fire for setText.
    launchCommand_->setText(QString::fromStdString(settings.launchTemplate));
    {
        // Showing the stored lines is no change of them.
        const QSignalBlocker blocker(variables_);
        variables_->setPlainText(QString::fromStdString(settings.extraVariables));
    }
    // Both depend on the settings just shown, so they run last.
    ShowCheck();
    ShowPrefix();
}

// Writes the kind first so that ShowCheck checks the newly chosen runner.
void WinePage::ChooseKind(RunnerKind kind)
{
    logic_.ChooseKind(kind);
    // The same enabling rule as Refresh, applied to the clicked kind.
    const bool folderChoice = kind != RunnerKind::SystemWine;
    folder_->setEnabled(folderChoice);
    browse_->setEnabled(folderChoice);
    ShowCheck();
}

// Shared by Browse and by edits of the folder field. The field is set first so a browsed folder
// shows up in it.
void WinePage::ChooseFolder(const QString& folder)
{
    folder_->setText(folder);
    logic_.SetFolder(folder.toStdString());
    ShowCheck();
}

// The chooser opens at the current field text, so a second Browse starts where the first one
// ended.
void WinePage::Browse()
{
    const QString chosen = chooseFolder_(window(), folder_->text());
    // An empty answer is a cancelled dialog and changes nothing.
    if (!chosen.isEmpty())
        ChooseFolder(chosen);
}

// Elides in the middle so both the start and the file name of a long path stay visible. For
// example, a path wider than width keeps its head and tail around an ellipsis.
QString WinePage::Fitted(const QLabel& label, const std::string& path, int width)
{
    return QFontMetrics(label.font()).elidedText(QString::fromStdString(path), Qt::ElideMiddle, width);
}

// Shows the logic's verdict on the chosen runner. With no program found, the table text is shown
// as it stands.
void WinePage::ShowCheck()
{
    const RunnerPageLogic::Check check = logic_.CheckRunner();
    // An empty program means the text has no program or version to fill in.
    if (check.program.empty()) {
        check_->setText(TableText(check.text));
        return;
    }
    // The table's text holds two "%s": the program, then its version.
    QString text = TableText(check.text);
    const QString version =
        check.version.empty() ? TableText(RunnerPageLogic::kUnknownVersionText) : QString::fromStdString(check.version);
    // Each "%s" is replaced only if found, so a table text with fewer placeholders still shows.
    const int first = text.indexOf("%s");
    if (first >= 0)
        text.replace(first, 2, Fitted(*check_, check.program, check_->width() * 3 / 4));
    // The search starts again from the beginning, after the first placeholder has already been
    // replaced.
    const int second = text.indexOf("%s");
    if (second >= 0)
        text.replace(second, 2, version);
    check_->setText(text);
}

// Shows the prefix path and whether it exists. Only an existing prefix can be opened or reset.
void WinePage::ShowPrefix()
{
    const bool exists = logic_.PrefixExists();
    // The whole label width goes to the path, because the missing note goes on its own line.
    QString text = Fitted(*prefix_, logic_.PrefixFolder(), prefix_->width());
    if (!exists)
        text += "\n" + TableText(kNoPrefixText);
    prefix_->setText(text);
    // Both buttons follow the same existence check, so after a reset that removed the prefix, both
    // turn off.
    openPrefix_->setEnabled(exists);
    resetPrefix_->setEnabled(exists);
}

// The logic decides whether and when to ask. The lambda shows the two-button warning and reports
// true only for OK.
void WinePage::ResetPrefix()
{
    // The dialog runs modally inside the logic's call, so the answer is known before the logic
    // carries on.
    const int outcome = logic_.ResetPrefix([this] {
        WarningDialog question(kConfirmationStyle, window());
        question.SetText(TableText(RunnerPageLogic::kPrefixResetQuestion));
        question.exec();
        return question.Result() == WarningDialog::kResultOk;
    });
    ShowPrefix();
    // A nonzero outcome is a message number shown as a warning. Cancelling in the tests leaves no
    // message.
    if (outcome != 0)
        Ui().ShowWarning(WarningMessage(outcome));
}
