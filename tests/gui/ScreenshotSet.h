#pragma once

#include <QDir>
#include <QString>

class QWidget;

// Where a screenshot program's pictures go, and which edition they show.
class ScreenshotSet {
public:
    // `overseasBundle` is empty for the Japanese edition.
    ScreenshotSet(QDir directory, QString program, QString overseasBundle);

    // The overseas edition.
    bool Overseas() const { return !bundle_.isEmpty(); }
    // The overseas bundle's path; empty in the Japanese edition.
    const QString& Bundle() const { return bundle_; }
    // "ja", or "en" in the overseas edition.
    QString Language() const { return Overseas() ? QStringLiteral("en") : QStringLiteral("ja"); }

    // Saves `window` as "<name>_<language>.png"; a picture that cannot be
    // written is reported and fails the program.
    void Save(QWidget& window, const QString& name);
    bool AllSaved() const { return allSaved_; }

private:
    QDir directory_;
    QString program_;
    QString bundle_;
    bool allSaved_ = true;
};
