/*
 * Sets up the modeless splash, sized by its background and titled from the text table.
 */
#include "toolkit/CDlgSplash.h"

#include "host/TextTable.h"

CDlgSplash::CDlgSplash(QWidget* parent) : SkinnedDialog(kTemplate, parent)
{
    setModal(false);
    Skin().SetBackground(kBackground);
    setWindowTitle(QString::fromStdString(Texts().Text(kTitleText)));
}
