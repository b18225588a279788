#pragma once

#include <functional>
#include <memory>

#include <QProgressBar>
#include <QString>
#include <QTimer>

#include "patchui/UpdateDialog.h"
#include "toolkit/SkinButton.h"

class ThreadDownloadModel;

// The update window: runs a game update, or the full file check, with the
// patch engine while it is shown, and closes by itself when the run ends.
// The caller then reads Cancelled() and Failed(). The player cannot dismiss
// it from the keyboard; closing it otherwise stops the engine.
class UpdateProgressDialog : public UpdateDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 218;
    static constexpr int kBackground = 362;
    static constexpr int kTickMilliseconds = 1000;

    explicit UpdateProgressDialog(QWidget* parent = nullptr);
    ~UpdateProgressDialog() override;

    // Before the window is shown: check every file, ignoring the cache.
    void SetFullCheck(bool fullCheck) { fullCheck_ = fullCheck; }

    bool Cancelled() const;
    bool Failed() const;

    // The login dialog for cloud play, run modally over `parent` once the
    // cloud checks allow it. Until the cloud login fills it, the button only
    // shows why play is refused.
    std::function<void(QWidget* parent)> runCloudLogin;

    // What the window shows of the run; the timer feeds it from the run.
    void ShowProgress(const QString& count, const QString& remaining, int percent);

    // Controls 1082 (bar), 1033 cancel, 1034 web, 1035 focus holder, 1036
    // "playgo" (hidden), 1037 cloud play.
    QProgressBar* ProgressBar() { return &progress_; }
    SkinButton* CancelButton() { return &cancel_; }
    SkinButton* WebButton() { return &web_; }
    SkinButton* CloudButton() { return &cloud_; }
    // The run, once the window has been shown.
    const ThreadDownloadModel* Model() const { return model_.get(); }

protected:
    void OnInitDialog() override;
    void PaintContent(QPainter& painter) override;

private:
    void OnTimer();
    void OnCloudPlay();

    bool fullCheck_ = false;
    std::unique_ptr<ThreadDownloadModel> model_;
    QProgressBar progress_;
    SkinButton cancel_;
    SkinButton web_;
    SkinButton focusHolder_;
    SkinButton playGo_;
    SkinButton cloud_;
    QTimer timer_;
    QString caption_;
    QString count_;
    QString remaining_;
};
