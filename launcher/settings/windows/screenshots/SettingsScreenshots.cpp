// settingswindows_screenshots OUTPUT-DIRECTORY [OVERSEAS-BUNDLE]: renders the
// settings dialog on each of its pages as PNG files, in the launcher's
// Japanese texts and, with the bundle, in the overseas edition, to be looked
// at.
#include <sys/stat.h>

#include <QCoreApplication>

#include "gui/ScreenshotMain.h"
#include "settingstest/SettingsFolder.h"
#include "settings/RunnerConfiguration.h"
#include "settingswindows/SettingsDialog.h"
#include "support/ScopedEnvironment.h"
#include "support/WindowsProgramBytes.h"

namespace {

void Render(ScreenshotSet& screenshots)
{
    const struct {
        int page;
        const char* name;
    } pages[] = {
        {SettingsDialog::kScreenPage, "screen"},
        {SettingsDialog::kVoicePage, "voice"},
        {SettingsDialog::kFeaturePage, "feature"},
        {SettingsDialog::kRunnerPage, "wine"},
    };
    settingstest::SettingsFolder folder;
    // A Windows game, for the Wine page, with a Wine build of its own so the
    // page looks the same on every machine.
    testsupport::ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", folder.directory / "config");
    folder.directory.WriteFile("game/zarn.exe", testsupport::WindowsProgramBytes());
    const std::string wine = folder.directory.WriteFile("wine-9.0/bin/wine64", "#!/bin/sh\necho wine-9.0\n");
    ::chmod(wine.c_str(), 0755);
    platform::RunnerSettings runner;
    runner.kind = platform::RunnerKind::CustomWine;
    runner.folder = folder.directory / "wine-9.0";
    runner.launchTemplate = "%command%";
    runner.extraVariables = "DXVK_ASYNC=1\n";
    SaveRunnerSettings(runner);
    SettingsDialog::Setup setup;
    setup.settings = &folder.Load();
    setup.overseas = screenshots.Overseas();
    SettingsDialog dialog(setup);
    dialog.show();
    for (const auto& page : pages) {
        dialog.ShowPage(page.page);
        // The page's layout settles in the event loop.
        QCoreApplication::processEvents();
        screenshots.Save(dialog, QString("settings_") + page.name);
    }
    dialog.hide();
}

}  // namespace

int main(int argc, char** argv)
{
    return ScreenshotMain(argc, argv, Render);
}
