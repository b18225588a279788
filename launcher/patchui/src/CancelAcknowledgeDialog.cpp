/*
 * Notice with the cancelled text; confirming ends it with result 0.
 */
#include "patchui/CancelAcknowledgeDialog.h"

CancelAcknowledgeDialog::CancelAcknowledgeDialog(QWidget* parent) : CancelNoticeDialog(kCancelledText, parent) {}

void CancelAcknowledgeDialog::Confirm()
{
    EndDialog(0);
}
