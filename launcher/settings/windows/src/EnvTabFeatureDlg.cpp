/*
 * Builds a feature page of buttons, a download-choice list and a pad-background check box over
 * FeaturePageLogic. The buttons for outside actions call the functions given in FeaturePageActions
 * with the page's window. Export and Import go through the logic and report its text as a warning,
 * and a successful Import calls the imported callback so the caller can read its pages again.
 * Refresh shows the logic's stored choices.
 */
#include "settingswindows/EnvTabFeatureDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "PageControls.h"
#include "SettingsTexts.h"
#include "host/LauncherUi.h"
#include "host/TableMessage.h"

EnvTabFeatureDlg::EnvTabFeatureDlg(KelSetting& settings, bool overseas, FeaturePageActions actions,
                                   std::function<void()> imported, QWidget* parent)
    : QWidget(parent), logic_(settings), actions_(std::move(actions)), imported_(std::move(imported))
{
    PreparePage(*this, kTemplate);

    connect(AddButton(1036, 530, {28, 24, 300, 36}), &QPushButton::clicked, this,
            [this] { RunAction(actions_.internetProperties); });
    connect(AddButton(1044, 531, {348, 24, 200, 36}), &QPushButton::clicked, this,
            [this] { RunAction(actions_.connectionTest); });

    download_ = PlaceControl<QComboBox>(this, 1139, {28, 96, 560, 30});
    for (const int text : {628, 629})
        download_->addItem(TableText(text));
    // With overseas set, the list is shown but cannot be changed; its value still comes from
    // Refresh.
    download_->setEnabled(!overseas);
    connect(download_, &QComboBox::activated, this, [this](int index) { logic_.ChooseDownload(index); });

    padBackground_ = PlaceControl<QCheckBox>(this, 1130, {28, 160, 700, 30});
    padBackground_->setText(TableText(615));
    connect(padBackground_, &QCheckBox::clicked, this, [this](bool use) { logic_.SetPadBackgroundUse(use); });

    connect(AddButton(1032, 553, {28, 232, 240, 36}), &QPushButton::clicked, this, [this] { Export(); });
    connect(AddButton(1033, 555, {288, 232, 240, 36}), &QPushButton::clicked, this, [this] { Import(); });
    connect(AddButton(1061, 557, {28, 300, 300, 36}), &QPushButton::clicked, this,
            [this] { RunAction(actions_.environmentReport); });
    Refresh();
}

QPushButton* EnvTabFeatureDlg::AddButton(int id, int text, const QRect& rect)
{
    auto* button = PlaceControl<QPushButton>(this, id, rect);
    button->setText(TableText(text));
    // Enter does nothing in the settings dialog.
    button->setAutoDefault(false);
    return button;
}

QPushButton* EnvTabFeatureDlg::Button(int id) const
{
    return findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void EnvTabFeatureDlg::Refresh()
{
    const int choice = logic_.DownloadChoice();
    // A stored value beyond the list selects nothing.
    download_->setCurrentIndex(choice < download_->count() ? choice : -1);
    padBackground_->setChecked(logic_.PadBackgroundUse());
}

void EnvTabFeatureDlg::RunAction(const std::function<void(QWidget*)>& action)
{
    // An action left empty makes its button do nothing.
    if (action)
        action(window());
}

void EnvTabFeatureDlg::Export()
{
    Ui().ShowWarning(WarningMessage(logic_.Export().text));
}

void EnvTabFeatureDlg::Import()
{
    const FeaturePageLogic::Outcome outcome = logic_.Import();
    // The callback runs before the warning is shown, so the pages already hold the imported values
    // when the message appears.
    if (outcome.succeeded && imported_)
        imported_();
    Ui().ShowWarning(WarningMessage(outcome.text));
}
