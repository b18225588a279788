/*
 * Window for the main update run, with one progress bar. The constructor lays out and connects the
 * buttons. The model is created only in OnInitDialog, from the configuration, so Cancelled, Failed
 * and the cancel handler all allow for a null model. Each tick stops the timer and advances the
 * model, passing whether the cloud login is open. It then repaints, enables the cloud button when
 * the model allows it, and either ends the dialog or restarts the timer.
 */
#include "patchui/UpdateProgressDialog.h"

#include <QPainter>

#include "auth/LoginDialogOpen.h"
#include "host/TextTable.h"
#include "patchuilogic/PlayerSite.h"
#include "patchuilogic/ThreadDownloadModel.h"
#include "patchuilogic/UpdateEngineSettings.h"

namespace {

constexpr int kCloudTooltipText = 610;
constexpr int kCloudTooltipMilliseconds = 30000;

}  // namespace

UpdateProgressDialog::UpdateProgressDialog(QWidget* parent)
    : UpdateDialog(kTemplate, kBackground, parent),
      progress_(this),
      cancel_(this),
      web_(this),
      focusHolder_(this),
      playGo_(this),
      cloud_(this),
      caption_(QString::fromStdString(Texts().Text(ThreadDownloadModel::kCaptionText)))
{
    PlaceButton(cancel_, "1033", {390, 0}, 209, 208, 207, 209, 209);
    PlaceButton(web_, "1034", {26, 190}, 299, 298, 297);
    PlaceButton(focusHolder_, "1035", {16, 16}, 290, 290, 290);
    PlaceButton(playGo_, "1036", {207, 124}, 318, 317, 316, 317, 319);
    // Focus bitmap 0 for the cloud button; the other four states have their own bitmaps.
    PlaceButton(cloud_, "1037", {400, 124}, 366, 365, 363, 0, 364);
    cloud_.setToolTip(QString::fromStdString(Texts().Text(kCloudTooltipText)));
    cloud_.setToolTipDuration(kCloudTooltipMilliseconds);
    // The cloud button is hidden in the overseas edition. playGo_ starts disabled and hidden, and
    // nothing in this file shows it.
    cloud_.setVisible(!OverseasEdition());
    playGo_.setEnabled(false);
    playGo_.hide();

    progress_.setObjectName("1082");
    progress_.setGeometry(36, 70, 348, 10);
    progress_.setRange(0, 100);
    progress_.setValue(0);
    progress_.setTextVisible(false);

    // A click before OnInitDialog finds no model and does nothing.
    connect(&cancel_, &QAbstractButton::clicked, this, [this] {
        if (model_)
            model_->Cancel();
    });
    connect(&web_, &QAbstractButton::clicked, this, [] { OpenPlayerSite(OverseasEdition()); });
    connect(&cloud_, &QAbstractButton::clicked, this, [this] { OnCloudPlay(); });
    timer_.setInterval(kTickMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

// The engine stops with the model.
UpdateProgressDialog::~UpdateProgressDialog() = default;

bool UpdateProgressDialog::Cancelled() const
{
    return model_ && model_->Cancelled();
}

bool UpdateProgressDialog::Failed() const
{
    return model_ && model_->Failed();
}

void UpdateProgressDialog::OnInitDialog()
{
    focusHolder_.setFocus();
    // Settings are read when the window opens, not when it is built, so configuration changes made
    // in between take effect.
    model_ = std::make_unique<ThreadDownloadModel>(UpdateEngineSettings::FromConfiguration(fullCheck_));
    timer_.start();
    model_->Start();
}

void UpdateProgressDialog::OnTimer()
{
    // A failure box opens inside the tick; no tick may run under it.
    timer_.stop();
    // While the cloud login is open the run's end waits for it.
    const auto result = model_->Tick(LoginDialogOpen::IsSet());
    ShowProgress(QString::fromStdString(model_->CountText()), QString::fromStdString(model_->RemainingText()),
                 model_->Progress());
    cloud_.setEnabled(model_->CloudPlayAvailable());
    if (result == ThreadDownloadModel::TickResult::Ended) {
        EndDialog(0);
        return;
    }
    timer_.start();
}

void UpdateProgressDialog::ShowProgress(const QString& count, const QString& remaining, int percent)
{
    count_ = count;
    remaining_ = remaining;
    progress_.setValue(percent);
    update();
}

// The click does nothing unless the model allows cloud play and a runCloudLogin callback has been
// set.
void UpdateProgressDialog::OnCloudPlay()
{
    if (!ThreadDownloadModel::CloudPlayAllowed() || !runCloudLogin)
        return;
    runCloudLogin(this);
}

void UpdateProgressDialog::PaintContent(QPainter& painter)
{
    // The caption starts at x 34 while the count row below starts at 30.
    DrawSkinText(painter, Between(34, 52, 200, 70), caption_, Qt::AlignLeft | Qt::AlignVCenter);
    DrawCountAndRemaining(painter, Between(30, 120, 380, 135), Between(196, 120, 384, 135), count_, remaining_);
}
