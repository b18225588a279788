/*
 * Builds the settings for one list download from the running application. FromApplication fills in
 * the folders, the file and version addresses, the overseas flag and a predownload callback.
 * ForLauncher or ForList then add the list name, the list address and the mode flags. The callback
 * is set only when a LauncherApp is current.
 */
#include "patchuilogic/ListDownloadSetup.h"

#include "app/Configuration.h"
#include "app/LauncherApp.h"
#include "patchuilogic/PlayerSite.h"
#include "settings/UserSettings.h"

namespace {

ListDownloadSetup FromApplication()
{
    ListDownloadSetup setup;
    const EndpointRecord& endpoints = Config().endpoints.Record();
    setup.launcherDirectory = Config().launcherDirectory;
    setup.documentDirectory = Config().dataDirectory;
    setup.fileBaseUrl = endpoints.patchBase;
    setup.versionUrl = endpoints.versionUrl;
    setup.overseas = OverseasEdition();
    if (LauncherApp* app = LauncherApp::Current()) {
        // The lambda captures only the app, so it reads the precede address and the language index
        // when it runs, not when the setup is built.
        setup.offerPredownload = [app] {
            app->Launcher().OfferPredownload(Config().endpoints.Record().precedeBase, Settings().LanguageIndex());
        };
    }
    return setup;
}

}  // namespace

ListDownloadSetup ListDownloadSetup::ForLauncher()
{
    ListDownloadSetup setup = FromApplication();
    setup.launcherMode = true;
    setup.listName = kLauncherListName;
    setup.listUrl = Config().endpoints.Record().launcherListUrl;
    return setup;
}

ListDownloadSetup ListDownloadSetup::ForList(const std::string& listName, bool report, bool skipVersionCheck)
{
    ListDownloadSetup setup = FromApplication();
    setup.listName = listName;
    setup.report = report;
    setup.skipVersionCheck = skipVersionCheck;
    // The name is appended straight to the base with no separator, so the base must already end
    // with one.
    setup.listUrl = Config().endpoints.Record().patchListBase + listName;
    return setup;
}

std::string ListDownloadSetup::DownloadDirectory() const
{
    // No separator is added before download/, so documentDirectory is expected to end with one.
    return documentDirectory + "download/";
}
