#include "toolkit/SkinBitmap.h"

#include <QString>

#include "host/TextTable.h"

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
    // A bundle image that does not decode leaves the built-in one in place.
    if (const std::string* image = Texts().BundleImage(number)) {
        QPixmap bundled;
        if (bundled.loadFromData(reinterpret_cast<const uchar*>(image->data()), static_cast<uint>(image->size()),
                                 "PNG"))
            return bundled;
    }
    [[maybe_unused]] static const bool initialised = InitialiseSkinResource();
    return QPixmap(QStringLiteral(":/skin/%1.png").arg(number));
}
