#pragma once

#include <QFont>
#include <QString>

// The two fonts every launcher dialog owns: 11 and 9 points of the dialog
// face.
class DialogFonts {
public:
    DialogFonts();

    const QFont& Large() const { return large_; }  // 11 points
    const QFont& Small() const { return small_; }  // 9 points

    // "ＭＳ Ｐゴシック" when it is installed, else "IPAPGothic", else
    // "Noto Sans CJK JP" (the first of the three the system has; IPAPGothic
    // when it has none).
    static QString Face();
    // The dialog face at `pointSize` points.
    static QFont Font(int pointSize);

private:
    QFont large_;
    QFont small_;
};
