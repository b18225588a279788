/*
 * Runs a screenshot program from its command line. It checks the arguments and creates the output
 * directory, then has `render` draw the Japanese edition into one ScreenshotSet. Only if every
 * Japanese picture saved and a bundle was given does it draw the overseas edition into a second
 * set. It returns 2 for bad usage and 1 for any directory, bundle or picture failure.
 */
#include "gui/ScreenshotMain.h"

#include <cstdio>

#include <QApplication>
#include <QFileInfo>

#include "host/TextTable.h"

int ScreenshotMain(int argc, char** argv, const std::function<void(ScreenshotSet&)>& render, BundleTexts texts)
{
    // Qt reads the platform when QApplication is constructed, so this must come first; a platform
    // the caller already set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT-DIRECTORY [OVERSEAS-BUNDLE]\n", qPrintable(program));
        return 2;
    }
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!directory.mkpath(".")) {
        std::fprintf(stderr, "%s: cannot create %s\n", qPrintable(program), argv[1]);
        return 1;
    }

    ScreenshotSet japanese(directory, program, {});
    render(japanese);
    if (!japanese.AllSaved())
        return 1;
    if (argc == 3) {
        if (texts == BundleTexts::kLauncher && !Texts().LoadBundle(argv[2])) {
            std::fprintf(stderr, "%s: cannot read %s\n", qPrintable(program), argv[2]);
            return 1;
        }
        ScreenshotSet overseas(directory, program, QString::fromLocal8Bit(argv[2]));
        render(overseas);
        return overseas.AllSaved() ? 0 : 1;
    }
    return 0;
}
