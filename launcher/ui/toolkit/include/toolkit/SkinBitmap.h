#pragma once

#include <QPixmap>

// The skin image with resource number `number`, from the set built into the
// launcher; a null pixmap when there is none of that number.
QPixmap SkinBitmap(int number);
