#pragma once

#include <QPointer>

#include "host/PrefixProgressView.h"
#include "toolkit/SkinnedDialog.h"

// Text 660 while the first start through Wine sets up the prefix: a plain
// panel like "通信中…". Shown with show(), so the caller's wait goes on, and
// modal, so nothing else starts meanwhile; only the end of the set-up closes it.
class PrefixProgressWindow : public SkinnedDialog {
    Q_OBJECT

public:
    static constexpr int kText = 660;

    explicit PrefixProgressWindow(QWidget* parent = nullptr);
    static QString Text();

protected:
    void PaintContent(QPainter& painter) override;
    // Escape and the system's close do not end it: the set-up does.
    void reject() override {}
};

// The launcher's PrefixProgressView: the window lives on the window thread,
// whichever thread reports the set-up.
class QtPrefixProgress final : public PrefixProgressView {
public:
    ~QtPrefixProgress() override;

    void PrefixCreationStarted() override;
    void PrefixCreationEnded() override;
    void WaitUntil(const std::function<bool()>& finished) override;

    // The window while it is up, for tests; window thread only.
    PrefixProgressWindow* Window() const { return window_; }

private:
    QPointer<PrefixProgressWindow> window_;
};
