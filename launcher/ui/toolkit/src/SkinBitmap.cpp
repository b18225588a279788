#include "toolkit/SkinBitmap.h"

#include <QString>

// The images live in a static library: nothing would pull their object file
// into a program unless something names it. Outside any namespace, as the
// resource's own functions are.
static bool InitialiseSkinResource()
{
    Q_INIT_RESOURCE(skin);
    return true;
}

QPixmap SkinBitmap(int number)
{
    [[maybe_unused]] static const bool initialised = InitialiseSkinResource();
    return QPixmap(QStringLiteral(":/skin/%1.png").arg(number));
}
