/*
 * Holds the settings pages at the frame's fixed geometry and shows one at a time; a null page, or
 * one that is not a direct child, leaves all of them hidden.
 */
#include "settingswindows/DialogFrame.h"

DialogFrame::DialogFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName("213");
    setGeometry(kGeometry);
}

void DialogFrame::ShowOnly(QWidget* page)
{
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child == page) {
            child->move(0, 0);
            child->show();
        } else {
            child->hide();
        }
    }
}
