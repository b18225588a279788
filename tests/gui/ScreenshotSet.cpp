/*
 * Writes each grabbed window as a PNG in the output directory and remembers whether any write
 * failed.
 */
#include "gui/ScreenshotSet.h"

#include <cstdio>
#include <utility>

#include <QWidget>

ScreenshotSet::ScreenshotSet(QDir directory, QString program, QString overseasBundle)
    : directory_(std::move(directory)), program_(std::move(program)), bundle_(std::move(overseasBundle))
{
}

void ScreenshotSet::Save(QWidget& window, const QString& name)
{
    // For example, "login" in the overseas edition becomes "login_en.png".
    const QString path = directory_.filePath(name + "_" + Language() + ".png");
    if (window.grab().save(path, "PNG"))
        return;
    std::fprintf(stderr, "%s: cannot write %s\n", qPrintable(program_), qPrintable(path));
    allSaved_ = false;
}
