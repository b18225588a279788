/*
 * Tests the skin image lookups: every bitmap in the skin list is built in at its listed size,
 * unknown numbers give null images, and a loaded bundle's PNGs replace the built-in bitmaps and
 * icons they carry, while files that do not decode and absent numbers keep the built-in ones.
 * Bundles are written as tar files into a temporary directory and loaded through a TextTable.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QIcon>
#include <QImage>

#include "SkinList.h"
#include "host/TextTable.h"
#include "hosttest/TarFile.h"
#include "support/TemporaryDirectory.h"
#include "toolkit/SkinBitmap.h"

TEST(SkinBitmap, EveryListedBitmapIsBuiltInAtItsListedSize)
{
    // SKIN_LIST_PATH names the list file; it must parse without errors and have at least one
    // entry.
    QFile file(SKIN_LIST_PATH);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    const SkinList list = SkinList::Parse(std::string_view(content.constData(), content.size()));
    ASSERT_TRUE(list.Errors().empty());
    ASSERT_FALSE(list.Entries().empty());

    for (const SkinEntry& entry : list.Entries()) {
        SCOPED_TRACE(entry.number);
        // Icons are skipped here; the SkinIcon tests check them at several sizes.
        if (entry.role == SkinRole::Icon)
            continue;
        const QPixmap bitmap = SkinBitmap(entry.number);
        ASSERT_FALSE(bitmap.isNull());
        EXPECT_EQ(bitmap.size(), QSize(entry.width, entry.height));
    }
}

TEST(SkinBitmap, AnUnknownNumberGivesNoImage)
{
    EXPECT_TRUE(SkinBitmap(1).isNull());
    // Negative numbers give no image either.
    EXPECT_TRUE(SkinBitmap(-198).isNull());
}

// The overseas bundle replaces the images it has; the others stay built in.
TEST(SkinBitmap, ALoadedBundleReplacesTheImagesItCarries)
{
    const QImage builtInOk = SkinBitmap(291).toImage();
    const QImage builtInOkHover = SkinBitmap(293).toImage();
    // A solid red image makes a replacement plain in the comparisons below.
    QImage red(116, 40, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QBuffer png;
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    ASSERT_TRUE(red.save(&png, "PNG"));

    testsupport::TemporaryDirectory directory;
    // The bundle carries a valid PNG for 291, bytes that do not decode for 293, and nothing for
    // 178.
    const std::string bundle = directory.WriteFile(
        "zarnlauncher_na.dll", TarFile(directory, {{"texts.txt", "129\tError\n"},
                                                   {"bitmaps/291.png", png.data().toStdString()},
                                                   {"bitmaps/293.png", "no image at all"}}));
    // SkinBitmap reads the process-wide Texts(), so it is saved, and restored before any
    // assertion, keeping the bundle from reaching later tests even when a check fails.
    const TextTable saved = Texts();
    ASSERT_TRUE(Texts().LoadBundle(bundle));
    const QImage bundledOk = SkinBitmap(291).toImage();
    const QImage brokenOkHover = SkinBitmap(293).toImage();
    const QImage cancel = SkinBitmap(178).toImage();
    Texts() = saved;

    // Converted to ARGB32 because the decoded PNG may come back in another format.
    EXPECT_EQ(bundledOk.convertToFormat(QImage::Format_ARGB32), red);
    EXPECT_NE(bundledOk.convertToFormat(builtInOk.format()), builtInOk);
    EXPECT_EQ(brokenOkHover, builtInOkHover) << "an image that does not decode leaves the built-in one";
    EXPECT_FALSE(cancel.isNull()) << "numbers the bundle lacks stay built in";
    EXPECT_EQ(SkinBitmap(291).toImage(), builtInOk) << "without the bundle, the built-in image again";
}

namespace {

// Encodes an image as PNG bytes for a bundle entry.
QByteArray Png(const QImage& image)
{
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return png.data();
}

}  // namespace

TEST(SkinIcon, OursComesAtTheSizesWindowSystemsAskFor)
{
    // Each icon number must offer 16, 32, 48 and 256 pixel square sizes.
    for (const int number : {128, 130}) {
        SCOPED_TRACE(number);
        const QIcon icon = SkinIcon(number);
        ASSERT_FALSE(icon.isNull());
        const QList<QSize> sizes = icon.availableSizes();
        for (const int side : {16, 32, 48, 256})
            EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    }
    EXPECT_NE(SkinIcon(128).pixmap(48).toImage(), SkinIcon(130).pixmap(48).toImage())
        << "the pre-download window is told from the launcher at a glance";
    EXPECT_TRUE(SkinIcon(1).isNull());
    EXPECT_TRUE(SkinIcon(433).isNull()) << "a bitmap is no icon";
}

// The operator's file replaces all our sizes of that icon; the other icon
// and a file that does not decode leave ours.
TEST(SkinIcon, AnOperatorsIconInTheBundleReplacesOurs)
{
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    testsupport::TemporaryDirectory directory;
    // This test loads into its own TextTable and passes it to SkinIcon, leaving the process's
    // table untouched.
    TextTable bundle;
    ASSERT_TRUE(bundle.LoadBundle(directory.WriteFile(
        "zarnlauncher_na.dll", TarFile(directory, {{"texts.txt", "129\tError\n"},
                                                   {"icons/128.png", Png(red).toStdString()},
                                                   {"icons/130.png", "no image at all"}}))));

    for (const int side : {16, 48, 256}) {
        SCOPED_TRACE(side);
        const QImage shown = SkinIcon(128, bundle).pixmap(side).toImage();
        ASSERT_FALSE(shown.isNull());
        // Only the centre pixel is compared, so each size passes whether it was scaled from the 64
        // by 64 image or not.
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
    }
    // The undecodable file for 130 leaves the built-in icon in place.
    EXPECT_EQ(SkinIcon(130, bundle).pixmap(48).toImage(), SkinIcon(130).pixmap(48).toImage());
    EXPECT_NE(SkinIcon(128).pixmap(48).toImage().pixelColor(24, 24), QColor(Qt::red))
        << "the process's own table has no bundle";
}
