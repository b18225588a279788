/*
 * A modeless splash window sized by its background bitmap, with its title from the text table and
 * a skin icon.
 */
#include "toolkit/SplashWindow.h"

#include "host/TextTable.h"
#include "toolkit/SkinBitmap.h"

SplashWindow::SplashWindow(QWidget* parent) : SkinnedDialog(kTemplate, parent)
{
    setModal(false);
    Skin().SetBackground(kBackground);
    setWindowTitle(QString::fromStdString(Texts().Text(kTitleText)));
    setWindowIcon(SkinIcon(kIcon));
}
