/*
 * Builds the Feature page over FeaturePageLogic, with notes between its controls: action buttons,
 * the download choice, the pad-background check box, export, import and report buttons, and a
 * download rate cap. Most choices go to the logic at once. The rate cap is saved separately,
 * through SaveDownloadRateLimit, on each change. Refresh shows the stored values, and a successful
 * Import calls the imported callback before its message.
 */
#include "settingswindows/FeaturesPage.h"

#include <algorithm>

#include <QCheckBox>
#include <QSignalBlocker>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include "PageControls.h"
#include "SettingsTexts.h"
#include "settings/DownloadRateSetting.h"
#include "host/LauncherUi.h"
#include "host/TableMessage.h"

FeaturesPage::FeaturesPage(UserSettings& settings, bool overseas, FeaturePageActions actions,
                           std::function<void()> imported, QWidget* parent)
    : QWidget(parent), logic_(settings), actions_(std::move(actions)), imported_(std::move(imported))
{
    PreparePage(*this, kTemplate);

    PlaceNote(this, 0, 532, {28, 12, 700, 24});
    connect(AddButton(1036, 530, {28, 40, 300, 36}), &QPushButton::clicked, this,
            [this] { RunAction(actions_.internetProperties); });
    connect(AddButton(1044, 531, {348, 40, 200, 36}), &QPushButton::clicked, this,
            [this] { RunAction(actions_.connectionTest); });

    PlaceNote(this, 0, 614, {28, 96, 700, 24});
    download_ = PlaceControl<QComboBox>(this, 1139, {28, 122, 560, 30});
    for (const int text : {628, 629})
        download_->addItem(TableText(text));
    // Overseas: the list stays visible but cannot be changed.
    download_->setEnabled(!overseas);
    connect(download_, &QComboBox::activated, this, [this](int index) { logic_.ChooseDownload(index); });
    // The note that the choice's "※１" points to.
    PlaceNote(this, 0, 625, {28, 156, 700, 36});

    PlaceNote(this, 0, 616, {28, 204, 700, 24});
    padBackground_ = PlaceControl<QCheckBox>(this, 1130, {28, 230, 700, 30});
    padBackground_->setText(TableText(615));
    connect(padBackground_, &QCheckBox::clicked, this, [this](bool use) { logic_.SetPadBackgroundUse(use); });

    connect(AddButton(1032, 553, {28, 282, 240, 36}), &QPushButton::clicked, this, [this] { Export(); });
    PlaceNote(this, 0, 552, {288, 282, 440, 36});
    connect(AddButton(1033, 555, {28, 326, 240, 36}), &QPushButton::clicked, this, [this] { Import(); });
    PlaceNote(this, 0, 554, {288, 326, 440, 36});
    connect(AddButton(1061, 557, {28, 370, 240, 36}), &QPushButton::clicked, this,
            [this] { RunAction(actions_.environmentReport); });
    PlaceNote(this, 0, 556, {288, 370, 440, 36});

    // The cap holds at once, for an update under way too, and is the
    // launcher's own setting, not the game's.
    PlaceNote(this, 0, 740, {28, 414, 440, 30});
    rateLimit_ = PlaceControl<QSpinBox>(this, 1145, {488, 414, 160, 30});
    // The range is 0 to 1048576 KB/s in steps of 256; at 0 the box shows table text 741 in place
    // of "0 KB/s".
    rateLimit_->setRange(0, 1024 * 1024);
    rateLimit_->setSingleStep(256);
    rateLimit_->setSuffix(QStringLiteral(" KB/s"));
    rateLimit_->setSpecialValueText(TableText(741));
    // Every value change is saved at once, typed digits included; the dialog's Save is not
    // involved.
    connect(rateLimit_, &QSpinBox::valueChanged, this,
            [](int value) { SaveDownloadRateLimit(static_cast<uint32_t>(value)); });

    PlaceNote(this, 0, 626, {28, 452, 700, 24});
    Refresh();
}

QPushButton* FeaturesPage::AddButton(int id, int text, const QRect& rect)
{
    auto* button = PlaceControl<QPushButton>(this, id, rect);
    button->setText(TableText(text));
    // Enter does nothing in the settings dialog.
    button->setAutoDefault(false);
    return button;
}

QPushButton* FeaturesPage::Button(int id) const
{
    // Looks only at direct children, where AddButton puts the buttons; an unknown id gives null.
    return findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void FeaturesPage::Refresh()
{
    const int choice = logic_.DownloadChoice();
    // A stored value beyond the list selects nothing.
    download_->setCurrentIndex(choice < download_->count() ? choice : -1);
    padBackground_->setChecked(logic_.PadBackgroundUse());
    // Blocks valueChanged while the stored cap is shown, so Refresh does not save it again.
    const QSignalBlocker quiet(rateLimit_);
    // A stored value above 1048576 is shown as the maximum, so 5000000 shows as 1048576 KB/s; the
    // clamp also keeps the cast to int in range.
    rateLimit_->setValue(static_cast<int>(std::min<uint32_t>(LoadDownloadRateLimit(), 1024 * 1024)));
}

void FeaturesPage::RunAction(const std::function<void(QWidget*)>& action)
{
    // An empty action leaves its button without effect.
    if (action)
        action(window());
}

void FeaturesPage::Export()
{
    Ui().ShowWarning(WarningMessage(logic_.Export().text));
}

void FeaturesPage::Import()
{
    const FeaturePageLogic::Outcome outcome = logic_.Import();
    // A failed Import, or no callback, skips the refresh; the warning is shown in every case.
    if (outcome.succeeded && imported_)
        imported_();
    Ui().ShowWarning(WarningMessage(outcome.text));
}
