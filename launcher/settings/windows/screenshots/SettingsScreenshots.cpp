// settingswindows_screenshots OUTPUT-DIRECTORY [OVERSEAS-BUNDLE]: renders the
// settings dialog on each of its pages as PNG files, in the launcher's
// Japanese texts and, with the bundle, in the overseas edition, to be looked
// at.
#include <QCoreApplication>

#include "gui/ScreenshotMain.h"
#include "settingstest/SettingsFolder.h"
#include "settingswindows/CzarnconfigDlg.h"

namespace {

void Render(ScreenshotSet& screenshots)
{
    const struct {
        int page;
        const char* name;
    } pages[] = {
        {CzarnconfigDlg::kScreenPage, "screen"},
        {CzarnconfigDlg::kVoicePage, "voice"},
        {CzarnconfigDlg::kFeaturePage, "feature"},
    };
    settingstest::SettingsFolder folder;
    CzarnconfigDlg::Setup setup;
    setup.settings = &folder.Load();
    setup.overseas = screenshots.Overseas();
    CzarnconfigDlg dialog(setup);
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
