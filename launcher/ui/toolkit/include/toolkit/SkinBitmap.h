#pragma once

#include <QIcon>
#include <QPixmap>

#include "host/TextTable.h"

// The skin image with resource number `number`: the loaded overseas bundle's
// image of that number when it has one, else the one built into the
// launcher; a null pixmap when there is none of that number.
QPixmap SkinBitmap(int number);

// The window icon with resource number `number` (128 the launcher's windows,
// 130 the pre-download window): the icon `texts`' bundle carries, which
// replaces all of ours, else ours at every size it is painted at; a null
// icon when there is none of that number.
QIcon SkinIcon(int number, const TextTable& texts = Texts());
