/*
 * Builds the dialog fonts from one face, chosen once per process by probing the installed
 * families.
 */
#include "toolkit/DialogFonts.h"

#include <QFontDatabase>

DialogFonts::DialogFonts() : large_(Font(11)), small_(Font(9)) {}

QString DialogFonts::Face()
{
    // Function-local static: the search runs once, and C++ makes its first initialisation
    // thread-safe.
    static const QString face = [] {
        const QString faces[] = {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                                 QStringLiteral("Noto Sans CJK JP")};
        for (const QString& candidate : faces) {
            if (QFontDatabase::hasFamily(candidate))
                return candidate;
        }
        return faces[1];
    }();
    return face;
}

QFont DialogFonts::Font(int pointSize)
{
    QFont font(Face());
    font.setPointSize(pointSize);
    return font;
}
