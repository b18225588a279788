// skingen [--english] LIST OUTPUT-DIRECTORY: paints the launcher's skin bitmaps
// from resources/skin/bitmaps.txt into <number>.png files, its icons into
// icons/<number>-<size>.png, and lists them all in skin.qrc. The build runs it
// and embeds the images; with --english it paints the overseas bundle's set:
// the bitmaps whose English label differs, with that label.
#include <cstdio>
#include <string_view>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>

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
    QStringList written;
    const auto save = [&](const QImage& image, const QString& name) {
        if (!image.save(output.filePath(name), "PNG")) {
            std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(output.filePath(name)));
            return false;
        }
        written.append(name);
        return true;
    };
    for (const SkinEntry& entry : list.Entries()) {
        if (english && entry.englishLabel == entry.label)
            continue;
        const QString label = QString::fromStdString(english ? entry.englishLabel : entry.label);
        if (entry.role == SkinRole::Icon) {
            if (!output.mkpath("icons"))
                return 1;
            for (const int size : SkinPainter::IconSizes(entry)) {
                if (!save(painter.PaintIcon(label, size), QString("icons/%1-%2.png").arg(entry.number).arg(size)))
                    return 1;
            }
            continue;
        }
        const QImage image = painter.Paint(entry, label);
        if (image.isNull()) {
            std::fprintf(stderr, "skingen: bitmap %d: \"%s\" does not fit %d x %d\n", entry.number, qPrintable(label),
                         entry.width, entry.height);
            return 1;
        }
        if (!save(image, QString::number(entry.number) + ".png"))
            return 1;
    }
    if (english)
        return 0;

    // Written last, so that the build sees it only once every image is there.
    QFile resources(output.filePath("skin.qrc"));
    if (!resources.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(resources.fileName()));
        return 1;
    }
    QByteArray listing = "<RCC>\n  <qresource prefix=\"/skin\">\n";
    for (const QString& name : written)
        listing += "    <file>" + name.toUtf8() + "</file>\n";
    listing += "  </qresource>\n</RCC>\n";
    return resources.write(listing) == listing.size() && resources.flush() ? 0 : 1;
}
