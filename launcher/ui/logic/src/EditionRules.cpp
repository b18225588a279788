/*
 * Derives from the launch flags which updates and OpenID actions an edition allows. A store
 * edition runs updates only when the management flag enables them, and OpenID select and start
 * exclude each other outside bare mode.
 */
#include "uilogic/EditionRules.h"

#include "app/Configuration.h"

bool EditionRules::StoreUpdates() const
{
    return ManagementFlag("IsWin10StoreUpdateEnable");
}

bool EditionRules::UpdatesRun() const
{
    return !(flags_.bareMode || flags_.epic || (flags_.store && !StoreUpdates()) || flags_.steam);
}

bool EditionRules::StoreCheck() const
{
    return UpdatesRun() && flags_.store;
}

bool EditionRules::OpenIdSelectAvailable() const
{
    return !flags_.bareMode && !flags_.PlatformEdition();
}

bool EditionRules::OpenIdStartAvailable() const
{
    return !flags_.bareMode && flags_.PlatformEdition();
}
