/*
 * Notice with the cancelled text; confirming ends it with result 0.
 */
#include "patchui/ZuruzDlgCancelAck.h"

ZuruzDlgCancelAck::ZuruzDlgCancelAck(QWidget* parent) : CancelNoticeDialog(kCancelledText, parent) {}

void ZuruzDlgCancelAck::Confirm()
{
    EndDialog(0);
}
