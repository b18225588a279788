// skingen: paints the launcher's skin bitmaps from resources/skin/bitmaps.txt
// into <number>.png files. The build runs it and embeds the images.
#include <cstdio>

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
    if (argc != 3) {
        std::fprintf(stderr, "usage: skingen LIST OUTPUT-DIRECTORY\n");
        return 2;
    }

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "skingen: cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray content = file.readAll();
    const SkinList list = SkinList::Parse(std::string_view(content.constData(), content.size()));
    for (const std::string& error : list.Errors())
        std::fprintf(stderr, "skingen: %s: %s\n", argv[1], error.c_str());
    if (!list.Errors().empty())
        return 1;

    const QDir output(QString::fromLocal8Bit(argv[2]));
    if (!output.mkpath(".")) {
        std::fprintf(stderr, "skingen: cannot create %s\n", argv[2]);
        return 1;
    }
    const SkinPainter painter(DialogFonts::Font(11));
    for (const SkinEntry& entry : list.Entries()) {
        const QString path = output.filePath(QString::number(entry.number) + ".png");
        if (!painter.Paint(entry).save(path, "PNG")) {
            std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
