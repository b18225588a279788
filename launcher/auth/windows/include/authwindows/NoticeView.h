#pragma once

#include <functional>
#include <string>
#include <utility>

#include <QTextBrowser>

#include "otplogic/NoticeText.h"

// The notice of the one-time-password dialog: read-only text whose links a
// click hands on. It never takes the focus, so it never shows a caret.
class NoticeView : public QTextBrowser {
    Q_OBJECT

public:
    explicit NoticeView(QWidget* parent = nullptr);

    void SetNotice(const NoticeText& notice);
    // Called with the link's address when the player clicks a link.
    void SetLinkHandler(std::function<void(const std::string&)> handler) { linkHandler_ = std::move(handler); }

private:
    std::function<void(const std::string&)> linkHandler_;
};
