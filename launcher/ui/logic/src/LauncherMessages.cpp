#include "uilogic/LauncherMessages.h"

#include "app/Configuration.h"
#include "host/TextTable.h"

namespace {
constexpr int kErrorCaption = 129;
constexpr int kMaintenanceText = 210;
}  // namespace

Message ErrorBoxMessage(int textNumber)
{
    Message message;
    message.captionNumber = kErrorCaption;
    message.textNumber = textNumber;
    message.caption = Texts().Text(kErrorCaption);
    message.text = Texts().Text(textNumber);
    message.icon = MessageIcon::Error;
    return message;
}

Message WarningMessage(int textNumber)
{
    Message message;
    message.textNumber = textNumber;
    message.text = Texts().Text(textNumber);
    message.icon = MessageIcon::Warning;
    return message;
}

bool RefusedForMaintenance()
{
    if (!ManagementFlag("IsInMaintenance") || Config().switches.ignoreMaintenance)
        return false;
    Ui().ShowWarning(WarningMessage(kMaintenanceText));
    return true;
}
