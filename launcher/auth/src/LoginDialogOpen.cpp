#include "auth/LoginDialogOpen.h"

namespace {

// Dialogs are modal, but one may open over another; each counts.
int& OpenDialogs()
{
    static int count = 0;
    return count;
}

}  // namespace

LoginDialogOpen::LoginDialogOpen()
{
    ++OpenDialogs();
}

LoginDialogOpen::~LoginDialogOpen()
{
    --OpenDialogs();
}

bool LoginDialogOpen::IsSet()
{
    return OpenDialogs() > 0;
}
