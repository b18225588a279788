#pragma once

#include <memory>
#include <string>

#include <QProgressBar>
#include <QString>
#include <QTimer>

#include "foundation/Algorithm/SingletonRemoval.h"
#include "patchuilogic/ListDownloadSetup.h"
#include "patchui/UpdateDialog.h"
#include "toolkit/SkinButton.h"

class ListDownloadModel;

// The list download window: downloads the files of a server list with the
// list downloader while it is shown, installs them (list mode) or leaves them
// for the updater (launcher mode), tells the player the outcome and closes.
// While it exists it is the process's current list download window, which
// the cancellation window follows.
class ListDownloadDialog : public UpdateDialog, public Mirev::Algorithm::SingletonRemoval<ListDownloadDialog> {
    Q_OBJECT

public:
    static constexpr int kTemplate = 211;
    static constexpr int kSkin = 197;
    static constexpr int kTickMilliseconds = 200;

    // The callers' arguments: start-up passes (true, "", false, false), the
    // game-start callers (false, the always list, true, true).
    ListDownloadDialog(bool launcherMode, const std::string& listName, bool report, bool skipVersionCheck,
                       QWidget* parent = nullptr);
    explicit ListDownloadDialog(ListDownloadSetup setup, QWidget* parent = nullptr);
    ~ListDownloadDialog() override;

    // Results the callers read after the window has closed.
    int RunState() const;
    bool Cancelled() const;
    bool NothingToInstall() const;
    int ErrorKind() const;

    // What the window shows of the run; the timer feeds it from the run.
    void ShowProgress(const QString& count, const QString& remaining, int overallPercent, int stagePercent);

    // Controls 1056 (overall), 1054 (stage), 1030 cancel/close, 1032 focus
    // holder, 1033 web.
    QProgressBar* OverallBar() { return &overall_; }
    QProgressBar* StageBar() { return &stage_; }
    SkinButton* CancelButton() { return &cancel_; }
    SkinButton* WebButton() { return &web_; }
    const ListDownloadModel& Model() const { return *model_; }

protected:
    void OnInitDialog() override;
    void PaintContent(QPainter& painter) override;

private:
    void OnTimer();
    void OnCancel();

    std::unique_ptr<ListDownloadModel> model_;
    QProgressBar overall_;
    QProgressBar stage_;
    SkinButton cancel_;
    SkinButton focusHolder_;
    SkinButton web_;
    QTimer timer_;
    QString progressText_;
    QString statusText_;
    QString count_;
    QString remaining_;
};
