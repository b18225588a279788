/*
 * Looks up a launcher table text by number as a QString.
 */
#include "SettingsTexts.h"

#include "host/TextTable.h"

QString TableText(int number)
{
    return QString::fromStdString(Texts().Text(number));
}
