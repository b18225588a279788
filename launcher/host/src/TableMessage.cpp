/*
 * Builds Messages whose caption and body are looked up in the text table by number. A caption
 * number of 0 means no caption.
 */
#include "host/TableMessage.h"

#include "host/TextTable.h"

namespace {
constexpr int kErrorCaption = 129;
}  // namespace

Message TableMessage(int captionNumber, int textNumber, MessageIcon icon)
{
    Message message;
    message.captionNumber = captionNumber;
    message.textNumber = textNumber;
    // Number 0 skips the lookup and leaves the caption empty; WarningMessage relies on this.
    message.caption = captionNumber ? Texts().Text(captionNumber) : std::string();
    message.text = Texts().Text(textNumber);
    message.icon = icon;
    return message;
}

Message ErrorBoxMessage(int textNumber)
{
    return TableMessage(kErrorCaption, textNumber, MessageIcon::Error);
}

Message WarningMessage(int textNumber)
{
    return TableMessage(0, textNumber, MessageIcon::Warning);
}
