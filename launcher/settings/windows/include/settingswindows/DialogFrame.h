#pragma once

#include <QRect>
#include <QWidget>

// The frame of the settings dialog that holds its pages (template 213):
// one page shows at a time, at the frame's top left corner.
class DialogFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr QRect kGeometry{460, 100, 752, 504};

    explicit DialogFrame(QWidget* parent);

    // Shows `page` (one of the frame's children) and hides the other pages;
    // nullptr hides them all.
    void ShowOnly(QWidget* page);
};
