// cloudlogin_screenshots OUTPUT-DIRECTORY [OVERSEAS-BUNDLE]: renders the cloud
// login window as PNG files, as players see it and with the debug settings
// file's label and server list, in the launcher's Japanese texts and, with
// the bundle, in English, to be looked at.
#include <cstdio>
#include <fstream>

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/Configuration.h"
#include "app/GameLauncher.h"
#include "auth/OpenIDManager.h"
#include "authwindows/CloudLoginDialog.h"
#include "gui/ScreenshotMain.h"
#include "settings/UserSettings.h"
#include "uilogic/LoginSettingsFile.h"

namespace {

void Render(ScreenshotSet& screenshots, const std::string& dataDirectory)
{
    LaunchFlags flags;
    OpenIDManager openId;
    GameLauncher launcher(flags, dataDirectory, dataDirectory, openId, Login());
    MemoryCredentialStore credentials;
    const CloudLoginParts parts{launcher, openId, credentials, SystemSeconds};
    const std::string debugFile = dataDirectory + LoginSettingsFile::kDebugFile;

    std::remove(debugFile.c_str());
    {
        CloudLoginDialog plain(parts);
        plain.findChild<QLineEdit*>("1034")->setText(QStringLiteral("orma-player"));
        plain.findChild<QLineEdit*>("1106")->setText(QStringLiteral("password"));
        screenshots.Save(plain, "cloud_login");
    }

    std::ofstream(debugFile) << "Debug = { Settings = { EnableSavePassword = true, EnableCloudServerList = true } }\n";
    {
        CloudLoginDialog debug(parts);
        debug.findChild<QLineEdit*>("1034")->setText(QStringLiteral("orma-player"));
        debug.findChild<QComboBox*>("1029")->setCurrentIndex(3);
        screenshots.Save(debug, "cloud_login_debug");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The window reads and writes its settings files in a data folder of its own.
    const QTemporaryDir data;
    const std::string dataDirectory = data.path().toStdString() + "/";
    // The OpenID hand-over's shared memory too, away from a running launcher's.
    qputenv("XDG_RUNTIME_DIR", data.path().toLocal8Bit());
    Config().dataDirectory = dataDirectory;
    Settings().SetDirectories(dataDirectory, dataDirectory);
    Settings().LoadSettings();
    return ScreenshotMain(argc, argv, [&](ScreenshotSet& screenshots) { Render(screenshots, dataDirectory); });
}
