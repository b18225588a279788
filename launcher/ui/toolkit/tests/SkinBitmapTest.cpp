#include <gtest/gtest.h>

#include <QFile>

#include "SkinList.h"
#include "toolkit/SkinBitmap.h"

TEST(SkinBitmap, EveryListedBitmapIsBuiltInAtItsListedSize)
{
    QFile file(SKIN_LIST_PATH);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    const SkinList list = SkinList::Parse(std::string_view(content.constData(), content.size()));
    ASSERT_TRUE(list.Errors().empty());
    ASSERT_FALSE(list.Entries().empty());

    for (const SkinEntry& entry : list.Entries()) {
        SCOPED_TRACE(entry.number);
        const QPixmap bitmap = SkinBitmap(entry.number);
        ASSERT_FALSE(bitmap.isNull());
        EXPECT_EQ(bitmap.size(), QSize(entry.width, entry.height));
    }
}

TEST(SkinBitmap, AnUnknownNumberGivesNoImage)
{
    EXPECT_TRUE(SkinBitmap(1).isNull());
    EXPECT_TRUE(SkinBitmap(-198).isNull());
}
