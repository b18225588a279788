/*
 * Reads the overseas flag of the current launcher, false without one, and opens the matching
 * player site.
 */
#include "patchuilogic/PlayerSite.h"

#include "app/LauncherApp.h"
#include "app/WebPages.h"
#include "platform/Desktop.h"

bool OverseasEdition()
{
    const LauncherApp* app = LauncherApp::Current();
    return app && app->Flags().overseas;
}

void OpenPlayerSite(bool overseas)
{
    platform::OpenWithDesktop(PlayerSiteUrl(overseas));
}
