// skingen [--english] LIST OUTPUT-DIRECTORY: paints the launcher's skin bitmaps
// from resources/skin/bitmaps.txt into <number>.png files. The build runs it
// and embeds the images; with --english it paints the overseas bundle's set:
// the bitmaps whose English label differs, with that label.
#include <cstdio>
#include <string_view>

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include "SkinList.h"
#include "SkinPainter.h"
#include "toolkit/DialogFonts.h"

int main(int argc, char** argv)
{
    // Painting needs fonts, not a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const bool english = argc == 4 && std::string_view(argv[1]) == "--english";
    if (argc != 3 && !english) {
        std::fprintf(stderr, "usage: skingen [--english] LIST OUTPUT-DIRECTORY\n");
        return 2;
    }
    const char* listPath = argv[argc - 2];
    const char* outputPath = argv[argc - 1];

    QFile file(QString::fromLocal8Bit(listPath));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "skingen: cannot read %s\n", listPath);
        return 1;
    }
    const QByteArray content = file.readAll();
    const SkinList list = SkinList::Parse(std::string_view(content.constData(), content.size()));
    for (const std::string& error : list.Errors())
        std::fprintf(stderr, "skingen: %s: %s\n", listPath, error.c_str());
    if (!list.Errors().empty())
        return 1;

    const QDir output(QString::fromLocal8Bit(outputPath));
    if (!output.mkpath(".")) {
        std::fprintf(stderr, "skingen: cannot create %s\n", outputPath);
        return 1;
    }
    const SkinPainter painter(DialogFonts::Font(11));
    for (const SkinEntry& entry : list.Entries()) {
        if (english && entry.englishLabel == entry.label)
            continue;
        const QString label = QString::fromStdString(english ? entry.englishLabel : entry.label);
        const QImage image = painter.Paint(entry, label);
        if (image.isNull()) {
            std::fprintf(stderr, "skingen: bitmap %d: \"%s\" does not fit %d x %d\n", entry.number, qPrintable(label),
                         entry.width, entry.height);
            return 1;
        }
        const QString path = output.filePath(QString::number(entry.number) + ".png");
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
