#pragma once

#include <QPixmap>

// The skin image with resource number `number`: the loaded overseas bundle's
// image of that number when it has one, else the one built into the
// launcher; a null pixmap when there is none of that number.
QPixmap SkinBitmap(int number);
