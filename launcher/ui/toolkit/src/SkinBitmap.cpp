#include "toolkit/SkinBitmap.h"

#include <QDirIterator>
#include <QString>

// The images live in a static library: nothing would pull their object file
// into a program unless something names it. Outside any namespace, as the
// resource's own functions are.
static bool InitialiseSkinResource()
{
    Q_INIT_RESOURCE(skin);
    return true;
}

namespace {

QPixmap FromBundle(const std::string* image)
{
    QPixmap bundled;
    if (image != nullptr)
        bundled.loadFromData(reinterpret_cast<const uchar*>(image->data()), static_cast<uint>(image->size()), "PNG");
    return bundled;
}

}  // namespace

QPixmap SkinBitmap(int number)
{
    // A bundle image that does not decode leaves the built-in one in place.
    if (QPixmap bundled = FromBundle(Texts().BundleImage(number)); !bundled.isNull())
        return bundled;
    [[maybe_unused]] static const bool initialised = InitialiseSkinResource();
    return QPixmap(QStringLiteral(":/skin/%1.png").arg(number));
}

QIcon SkinIcon(int number, const TextTable& texts)
{
    // One image of the operator's: Qt scales it to each size asked for.
    if (QPixmap bundled = FromBundle(texts.BundleIcon(number)); !bundled.isNull())
        return QIcon(bundled);
    [[maybe_unused]] static const bool initialised = InitialiseSkinResource();
    QIcon icon;
    const QString prefix = QStringLiteral("%1-").arg(number);
    QDirIterator sizes(QStringLiteral(":/skin/icons"), {prefix + "*.png"}, QDir::Files);
    while (sizes.hasNext())
        icon.addFile(sizes.next());
    return icon;
}
