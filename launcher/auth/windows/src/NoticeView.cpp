/*
 * Shows a notice as rich text in a read-only browser that never takes focus. Runs that carry a
 * link become underlined anchors in the palette's link colour. A click on an anchor goes to the
 * registered link handler instead of being followed by the browser.
 */
#include "authwindows/NoticeView.h"

#include <QTextCharFormat>
#include <QTextCursor>

NoticeView::NoticeView(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setFocusPolicy(Qt::NoFocus);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setFrameShape(QFrame::NoFrame);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        if (linkHandler_)
            linkHandler_(link.toString(QUrl::FullyEncoded).toStdString());
    });
}

void NoticeView::SetNotice(const NoticeText& notice)
{
    clear();
    QTextCursor cursor(document());
    const QTextCharFormat plain;
    QTextCharFormat link;
    link.setAnchor(true);
    link.setForeground(palette().link());
    link.setFontUnderline(true);
    for (const NoticeRun& run : notice) {
        if (run.link.empty()) {
            cursor.insertText(QString::fromStdString(run.text), plain);
        } else {
            // One link format is reused, so each linked run sets its own href just before its text
            // is inserted.
            link.setAnchorHref(QString::fromStdString(run.link));
            cursor.insertText(QString::fromStdString(run.text), link);
        }
    }
}
