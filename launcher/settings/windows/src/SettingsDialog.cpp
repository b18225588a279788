/*
 * Builds the settings dialog over the main window: skinned tab, Save, Initial, Back and × buttons,
 * and the pages inside DialogFrame, with ConfigDialogLogic doing the saving, resetting and
 * leaving. The logic calls back into this class through ShowNotice, ConfirmReset and
 * AskBeforeLeaving. The Wine tab and page exist only when RunnerChoices returns a logic. Tabs call
 * ShowPage, and Leave ends the dialog only when the logic allows it.
 */
#include "settingswindows/SettingsDialog.h"

#include <cstdio>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "SettingsTexts.h"
#include "host/LauncherUi.h"
#include "host/TableMessage.h"
#include "settingswindows/FeaturesPage.h"
#include "settingswindows/WinePage.h"
#include "settingswindows/DisplayPage.h"
#include "settingswindows/SoundPage.h"
#include "toolkit/SkinBitmap.h"
#include "toolkit/WindowPlacement.h"
#include "toolkit/WarningDialog.h"
#include "toolkit/CloseQuestionDialog.h"

namespace {

constexpr int kResetQuestionText = 207;
// The two-button look of a confirmation.
constexpr int kConfirmationStyle = 2;

QString VersionText()
{
    char text[32];
    // %02d pads each part to two digits, giving "Version 07.00.06", well inside the 32-byte
    // buffer.
    std::snprintf(text, sizeof text, "Version %02d.%02d.%02d", 7, 0, 6);
    return QString::fromLatin1(text);
}

// The Wine page's choices, when the game here is a Windows program.
std::unique_ptr<RunnerPageLogic> RunnerChoices(const SettingsDialog::Setup& setup, const UserSettings& settings)
{
    // An empty folder in the setup falls back to the one the settings report.
    const std::string launcher = setup.launcherDirectory.empty() ? settings.LauncherDirectory() : setup.launcherDirectory;
    const std::string data = setup.dataDirectory.empty() ? settings.DataDirectory() : setup.dataDirectory;
    // No launcher folder, or one whose game needs no runner, gives null, and that removes the Wine
    // tab and page.
    if (launcher.empty() || !RunnerPageLogic::Needed(launcher))
        return nullptr;
    return std::make_unique<RunnerPageLogic>(launcher, data);
}

}  // namespace

// Image numbers for each tab are normal, hover, pressed and selected; in every row here, selected
// equals hover.
const SettingsDialog::Tab SettingsDialog::kTabs[4] = {
    {kScreenTab, kScreenPage, 157, 156, 155, 156, {434, 40}},
    {kVoiceTab, kVoicePage, 163, 162, 161, 162, {599, 40}},
    {kFeatureTab, kFeaturePage, 154, 153, 152, 153, {764, 40}},
    {kRunnerTab, kRunnerPage, 473, 472, 471, 472, {929, 40}},
};

SettingsDialog::SettingsDialog(Setup setup, QWidget* parent)
    : SkinnedDialog(kTemplate, parent),
      settings_(setup.settings ? *setup.settings : Settings()),
      runnerLogic_(RunnerChoices(setup, settings_)),
      logic_(settings_, *this, runnerLogic_.get()),
      frame_(this),
      version_(this)
{
    Skin().SetTwoPartBackground(kBackground, kBackgroundRight);
    Skin().SetDragBandHeight(kDragBandHeight);
    if (parent)
        move(parent->window()->pos());

    for (const Tab& tab : kTabs) {
        // Skipped when there is no runner logic, so Button(kRunnerTab) is null then; ShowPage
        // checks for that.
        if (tab.page == kRunnerPage && !runnerLogic_)
            continue;
        connect(AddButton(tab.id, tab.position, tab.normal, tab.hover, tab.pressed), &QAbstractButton::clicked,
                this, [this, page = tab.page] { ShowPage(page); });
    }
    // Bare mode leaves the Feature tab visible but not clickable; the page itself is still built.
    Button(kFeatureTab)->setEnabled(!setup.bareMode);
    connect(AddButton(kSave, {460, 632}, 142, 141, 140), &QAbstractButton::clicked, this, [this] {
        logic_.Save();
        setFocus();
    });
    connect(AddButton(kInitial, {720, 632}, 139, 457, 137), &QAbstractButton::clicked, this, [this] {
        logic_.Reset();
        setFocus();
    });
    connect(AddButton(kBack, {980, 632}, 136, 135, 134), &QAbstractButton::clicked, this, [this] { Leave(false); });
    connect(AddButton(kClose, {1248, 0}, 466, 465, 464), &QAbstractButton::clicked, this, [this] { Leave(true); });

    const int monitors = static_cast<int>(QGuiApplication::screens().size());
    screen_ = new DisplayPage(settings_, monitors, &frame_);
    voice_ = new SoundPage(settings_, &frame_);
    // A successful Import reads every page again through RefreshPages.
    feature_ = new FeaturesPage(settings_, setup.overseas, std::move(setup.actions), [this] { RefreshPages(); },
                                &frame_);
    // The filter lets eventFilter react to the mouse entering any page.
    screen_->installEventFilter(this);
    voice_->installEventFilter(this);
    feature_->installEventFilter(this);
    if (runnerLogic_) {
        runner_ = new WinePage(*runnerLogic_, &frame_);
        runner_->installEventFilter(this);
    }
    ShowPage(kScreenPage);

    version_.setObjectName(QString::number(kVersion));
    version_.setGeometry(20, 700, 83, 12);
    QFont small = version_.font();
    small.setPixelSize(10);
    version_.setFont(small);
    version_.setText(VersionText());
}

SettingsDialog::~SettingsDialog() = default;

SkinButton* SettingsDialog::AddButton(Control id, QPoint position, int normal, int hover, int pressed)
{
    auto* button = new SkinButton(this);
    button->setObjectName(QString::number(id));
    button->SetBitmaps(normal, hover, pressed);
    button->resize(button->sizeHint());
    MoveTo(button, position);
    return button;
}

SkinButton* SettingsDialog::Button(Control id) const
{
    return findChild<SkinButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void SettingsDialog::ShowPage(int page)
{
    currentPage_ = page;
    // kNoPage, an unknown number, or kRunnerPage with no runner page gives null, which hides every
    // page.
    QWidget* shown = page == kScreenPage    ? static_cast<QWidget*>(screen_)
                     : page == kVoicePage   ? static_cast<QWidget*>(voice_)
                     : page == kFeaturePage ? static_cast<QWidget*>(feature_)
                     : page == kRunnerPage  ? static_cast<QWidget*>(runner_)
                                            : nullptr;
    frame_.ShowOnly(shown);
    for (const Tab& tab : kTabs) {
        // Null for the missing Wine tab, which is then skipped.
        if (SkinButton* button = Button(tab.id))
            button->SetBitmaps(tab.page == page ? tab.selected : tab.normal, tab.hover, tab.pressed);
    }
}

void SettingsDialog::RefreshPages()
{
    screen_->Refresh();
    voice_->Refresh();
    feature_->Refresh();
    if (runner_)
        runner_->Refresh();
}

void SettingsDialog::PaintContent(QPainter& painter)
{
    painter.drawPixmap(kPagePanelPosition, SkinBitmap(kPagePanel));
}

void SettingsDialog::keyPressEvent(QKeyEvent* event)
{
    // Return and keypad Enter are accepted and stopped here; other keys, Escape included, go on to
    // the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

void SettingsDialog::moveEvent(QMoveEvent* event)
{
    SkinnedDialog::moveEvent(event);
    // Only a drag of the dialog moves the main window, to the dialog's geometry; other moves leave
    // it in place.
    if (Skin().Dragging() && parentWidget())
        parentWidget()->window()->setGeometry(geometry());
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter) {
        activateWindow();
        frame_.setFocus();
    }
    return SkinnedDialog::eventFilter(watched, event);
}

void SettingsDialog::Leave(bool closeLauncher)
{
    // When the logic does not allow leaving, the dialog stays open with the focus back on it.
    if (!logic_.Leave()) {
        setFocus();
        return;
    }
    closedLauncher_ = closeLauncher;
    // closedLauncher_ is set before EndDialog so the caller can read it after the dialog returns;
    // the result is 1 for × or Escape and 0 for Back.
    EndDialog(closeLauncher ? 1 : 0);
}

void SettingsDialog::ShowNotice(int textNumber)
{
    Ui().ShowWarning(WarningMessage(textNumber));
}

bool SettingsDialog::ConfirmReset()
{
    WarningDialog question(kConfirmationStyle, this);
    question.SetText(TableText(kResetQuestionText));
    question.exec();
    // Any answer but OK, closing the question included, counts as no.
    return question.Result() == WarningDialog::kResultOk;
}

int SettingsDialog::AskBeforeLeaving()
{
    CloseQuestionDialog question(this);
    question.exec();
    // The question's result goes back to the logic unchanged.
    return question.Result();
}
