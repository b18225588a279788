/*
 * Base of the cancellation notices: a warning dialog that shows a text-table entry, moves its text
 * rectangle 16 down, and drops the keys SwallowedKey names.
 */
#include "patchui/CancelNoticeDialog.h"

#include "SwallowedKeys.h"
#include "host/TextTable.h"

namespace {
constexpr int kTextShift = 16;
}  // namespace

CancelNoticeDialog::CancelNoticeDialog(int textNumber, QWidget* parent) : WarningDialog(0, parent)
{
    ShowText(textNumber);
    SetTextRect(TextRect().translated(0, kTextShift));
}

void CancelNoticeDialog::ShowText(int textNumber)
{
    SetText(QString::fromStdString(Texts().Text(textNumber)));
}

void CancelNoticeDialog::keyPressEvent(QKeyEvent* event)
{
    if (!SwallowedKey(*event))
        WarningDialog::keyPressEvent(event);
}
