#include "SettingsTexts.h"

#include "host/TextTable.h"

QString TableText(int number)
{
    return QString::fromStdString(Texts().Text(number));
}

QString Caption(const char* japanese, const char* english)
{
    return QString::fromUtf8(Texts().BundleLoaded() ? english : japanese);
}
