/*
 * PreparePage names, sizes, fonts and colours a page; PlaceNote adds a wrapping table-text label
 * through PlaceControl.
 */
#include "PageControls.h"

#include <QLabel>
#include <QPalette>

#include "SettingsTexts.h"

#include "settingswindows/DialogFrame.h"
#include "toolkit/DialogFonts.h"
#include "toolkit/SkinnedDialog.h"

void PreparePage(QWidget& page, int templateNumber)
{
    // The template number becomes the object name, the same naming PlaceControl gives controls.
    page.setObjectName(QString::number(templateNumber));
    // Matching DialogFrame::kGeometry lets DialogFrame::ShowOnly place a page at 0,0 so that it
    // fills the frame.
    page.resize(DialogFrame::kGeometry.size());
    page.setFont(DialogFonts::Font(10));
    QPalette palette = page.palette();
    // Disabled controls keep the style's greyed look.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, SkinnedDialog::TextColor());
    }
    page.setPalette(palette);
}

QLabel* PlaceNote(QWidget* page, int id, int textNumber, const QRect& rect)
{
    auto* note = PlaceControl<QLabel>(page, id, rect);
    note->setWordWrap(true);
    note->setText(TableText(textNumber));
    return note;
}
