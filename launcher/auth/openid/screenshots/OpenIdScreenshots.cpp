// openidwindows_screenshots OUTPUT-DIRECTORY [OVERSEAS-BUNDLE]: renders the
// provider choice as PNG files in the launcher's Japanese texts and, with the
// bundle, in English, to be looked at.
#include <cstdio>

#include <QApplication>
#include <QDir>

#include "host/TextTable.h"
#include "openidwindows/zarnDlgOpenIDSelect.h"

namespace {

bool SaveSelect(const QDir& directory, const QString& language)
{
    zarnDlgOpenIDSelect select;
    const QString path = directory.filePath("openid_select_" + language + ".png");
    if (select.grab().save(path, "PNG"))
        return true;
    std::fprintf(stderr, "openidwindows_screenshots: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: openidwindows_screenshots OUTPUT-DIRECTORY [OVERSEAS-BUNDLE]\n");
        return 2;
    }
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!directory.mkpath(".")) {
        std::fprintf(stderr, "openidwindows_screenshots: cannot create %s\n", argv[1]);
        return 1;
    }
    bool saved = SaveSelect(directory, "ja");
    if (argc == 3) {
        if (!Texts().LoadBundle(argv[2])) {
            std::fprintf(stderr, "openidwindows_screenshots: cannot read %s\n", argv[2]);
            return 1;
        }
        saved = SaveSelect(directory, "en") && saved;
    }
    return saved ? 0 : 1;
}
