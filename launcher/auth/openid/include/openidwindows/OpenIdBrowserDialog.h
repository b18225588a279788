#pragma once

#include <cstdint>
#include <string>

#include <QDialog>
#include <QScrollBar>
#include <QTimer>

#include "openidlogic/OpenIdScroll.h"

class OpenIdBrowserEvents;
class OpenIDManager;
class QWebEngineView;

// The OpenID browser window: the provider's authorisation page in a web
// view, with a scroll bar of its own kept in step with the page. It tells
// the manager when it opens and goes, and closes itself on its timer once
// the manager has seen the callback.
class OpenIdBrowserDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kCaption = "ZARN ORBIT";
    static constexpr const char* kUserAgent = "IE11";
    static constexpr int kTimerMs = 100;
    // 677 x 410 dialog units in the dialog font of the template.
    static constexpr int kWidth = 1016;
    static constexpr int kHeight = 666;

    OpenIdBrowserDialog(OpenIDManager& manager, const std::string& url, QWidget* parent = nullptr);
    ~OpenIdBrowserDialog() override;

    QWebEngineView& Browser() { return *view_; }
    QScrollBar& ScrollBar() { return bar_; }
    const OpenIdScroll& Scroll() const { return scroll_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTimer();
    void OnScrollAction(int action);
    void ScrollPage();

    OpenIDManager& manager_;
    std::string url_;
    QWebEngineView* view_;
    OpenIdBrowserEvents* page_;
    QScrollBar bar_;
    QTimer timer_;
    OpenIdScroll scroll_;
    int64_t scrollHeight_ = 0;
    bool opened_ = false;
};
