// skingen [--english] LIST TEXTS OUTPUT-DIRECTORY: paints the launcher's skin
// bitmaps from resources/skin/bitmaps.txt into <number>.png files, its icons
// into icons/<number>-<size>.png, and lists them all in skin.qrc; the game's
// name on the windows is text 101 of the TEXTS table. The build runs it and
// embeds the images; with --english (and the English table) it paints the
// overseas bundle's set: the bitmaps whose English label differs, with that
// label.
#include <cstdio>
#include <string_view>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include "SkinList.h"
#include "SkinPainter.h"
#include "toolkit/DialogFonts.h"

namespace {

constexpr int kGameNameText = 101;

// Text 101 of a table of lines "number<TAB>text"; empty when it has none.
QString GameName(const char* textsPath)
{
    QFile file(QString::fromLocal8Bit(textsPath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray prefix = QByteArray::number(kGameNameText) + '\t';
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size()));
    }
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    // Painting needs fonts, not a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const bool english = argc == 5 && std::string_view(argv[1]) == "--english";
    if (argc != 4 && !english) {
        std::fprintf(stderr, "usage: skingen [--english] LIST TEXTS OUTPUT-DIRECTORY\n");
        return 2;
    }
    const char* listPath = argv[argc - 3];
    const char* textsPath = argv[argc - 2];
    const char* outputPath = argv[argc - 1];
    const QString gameName = GameName(textsPath);
    if (gameName.isEmpty()) {
        std::fprintf(stderr, "skingen: %s has no text %d, the game's name\n", textsPath, kGameNameText);
        return 1;
    }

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
    const SkinPainter painter(DialogFonts::Font(11), gameName);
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
