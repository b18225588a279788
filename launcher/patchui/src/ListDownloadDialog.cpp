/*
 * Window that runs a list download by polling a ListDownloadModel. The constructor builds the
 * model from a setup, either the launcher list or a named list, lays out the skin buttons and two
 * bars, and connects cancel, the web button and the timer. OnInitDialog starts the model and then
 * the timer. Each OnTimer stops the timer, ticks the model and repaints. It then restarts the
 * timer, ends the dialog, or leaves the ending to the cancellation notice. Cancel asks the model
 * what to do and may run a CancelDownloadDialog modally over this window.
 */
#include "patchui/ListDownloadDialog.h"

#include <QPainter>

#include "host/TextTable.h"
#include "patchui/CancelDownloadDialog.h"
#include "patchuilogic/ListDownloadModel.h"
#include "patchuilogic/PlayerSite.h"

namespace {

// Both bars share x 36, a 348×10 size and a 0–100 range; only the id and top differ (70 overall,
// 104 stage). The bar's own text is hidden because PaintContent draws the figures.
void Place(QProgressBar& bar, const char* id, int top)
{
    bar.setObjectName(id);
    bar.setGeometry(36, top, 348, 10);
    bar.setRange(0, 100);
    bar.setValue(0);
    bar.setTextVisible(false);
}

// In launcher mode the list name and both flags are ignored; the launcher-list test passes an
// empty name.
ListDownloadSetup SetupFor(bool launcherMode, const std::string& listName, bool report, bool skipVersionCheck)
{
    return launcherMode ? ListDownloadSetup::ForLauncher()
                        : ListDownloadSetup::ForList(listName, report, skipVersionCheck);
}

QString Text(int number)
{
    return QString::fromStdString(Texts().Text(number));
}

}  // namespace

ListDownloadDialog::ListDownloadDialog(bool launcherMode, const std::string& listName, bool report,
                                       bool skipVersionCheck, QWidget* parent)
    : ListDownloadDialog(SetupFor(launcherMode, listName, report, skipVersionCheck), parent)
{
}

// The two labels are read from the text table once, here; PaintContent reuses them on every
// repaint.
ListDownloadDialog::ListDownloadDialog(ListDownloadSetup setup, QWidget* parent)
    : UpdateDialog(kTemplate, kSkin, parent),
      model_(std::make_unique<ListDownloadModel>(std::move(setup))),
      overall_(this),
      stage_(this),
      cancel_(this),
      focusHolder_(this),
      web_(this),
      progressText_(Text(ListDownloadModel::kProgressText)),
      statusText_(Text(ListDownloadModel::kStatusText))
{
    // Cancel gets five bitmaps and the other buttons three. The string is the object name the
    // tests and skin look buttons up by.
    PlaceButton(cancel_, "1030", {390, 0}, 209, 208, 207, 209, 209);
    PlaceButton(focusHolder_, "1032", {16, 16}, 290, 290, 290);
    PlaceButton(web_, "1033", {26, 190}, 299, 298, 297);
    Place(overall_, "1056", 70);
    Place(stage_, "1054", 104);

    connect(&cancel_, &QAbstractButton::clicked, this, [this] { OnCancel(); });
    // The site opened follows the overseas flag of the model's setup, not a global edition check.
    connect(&web_, &QAbstractButton::clicked, this, [this] { OpenPlayerSite(model_->Setup().overseas); });
    timer_.setInterval(kTickMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

// The downloader stops with the model; no event reaches it afterwards.
ListDownloadDialog::~ListDownloadDialog() = default;

int ListDownloadDialog::RunState() const
{
    return model_->GetRunState();
}

bool ListDownloadDialog::Cancelled() const
{
    return model_->Cancelled();
}

bool ListDownloadDialog::NothingToInstall() const
{
    return model_->NothingToInstall();
}

int ListDownloadDialog::ErrorKind() const
{
    return model_->ErrorKind();
}

// OnTimer moves focus back to focusHolder_ on every tick, so focus returns there after any box
// opened inside a tick closes.
void ListDownloadDialog::OnInitDialog()
{
    focusHolder_.setFocus();
    // A run that could not start has finished with its error: the first
    // tick shows it and closes the window.
    model_->Start();
    timer_.start();
}

void ListDownloadDialog::OnTimer()
{
    focusHolder_.setFocus();
    // The outcome's boxes open inside the tick; no tick may run under them.
    timer_.stop();
    // Progress is drawn even on the final tick, so the bars show the end state. For example, the
    // overall bar reads 100 after a successful install.
    const auto result = model_->Tick();
    ShowProgress(QString::fromStdString(model_->CountText()), QString::fromStdString(model_->RemainingText()),
                 model_->OverallPercent(), model_->StagePercent());
    switch (result) {
    case ListDownloadModel::TickResult::Continue:
        timer_.start();
        break;
    case ListDownloadModel::TickResult::Completed:
        // Cancelled: the cancellation window closes this one.
        break;
    case ListDownloadModel::TickResult::Close:
        EndDialog(0);
        break;
    }
}

void ListDownloadDialog::ShowProgress(const QString& count, const QString& remaining, int overallPercent,
                                      int stagePercent)
{
    count_ = count;
    remaining_ = remaining;
    overall_.setValue(overallPercent);
    stage_.setValue(stagePercent);
    update();
}

// Close ends the window directly, as when the run has already finished. ShowCancelWindow runs the
// notice modally with this window as parent. The timer keeps firing inside that nested event loop,
// so the run continues to be polled while the notice is up.
void ListDownloadDialog::OnCancel()
{
    switch (model_->PressCancel()) {
    case ListDownloadModel::CancelResult::Close:
        EndDialog(0);
        break;
    case ListDownloadModel::CancelResult::ShowCancelWindow: {
        CancelDownloadDialog cancelling(this);
        cancelling.exec();
        break;
    }
    case ListDownloadModel::CancelResult::Nothing:
        break;
    }
}

// Between takes exclusive right and bottom edges; the count and remaining-time pair shares one row
// from y 120 to 135.
void ListDownloadDialog::PaintContent(QPainter& painter)
{
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    DrawSkinText(painter, Between(34, 52, 200, 70), progressText_, flags);
    DrawSkinText(painter, Between(34, 86, 152, 104), statusText_, flags);
    DrawCountAndRemaining(painter, Between(34, 120, 380, 135), Between(196, 120, 384, 135), count_, remaining_);
}
