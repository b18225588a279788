#include "patchuilogic/PlayerSite.h"

#include "app/CzarnlauncherApp.h"
#include "app/WebPages.h"
#include "platform/Desktop.h"

bool OverseasEdition()
{
    const CzarnlauncherApp* app = CzarnlauncherApp::Current();
    return app && app->Flags().overseas;
}

void OpenPlayerSite(bool overseas)
{
    platform::OpenWithDesktop(PlayerSiteUrl(overseas));
}
