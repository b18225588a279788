#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A button drawn from bitmaps: normal, hover, pressed, and optionally focus
// and disabled. It is as large as its hover bitmap. Without a disabled (or
// focus) bitmap it draws its normal one in that state.
class SkinButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SkinButton(QWidget* parent = nullptr);

    // Bitmap numbers; 0 means none for focus and disabled. False when one
    // that is asked for cannot be loaded (the others stay loaded).
    bool SetBitmaps(int normal, int hover, int pressed, int focus = 0, int disabled = 0);
    int Width() const { return hover_.pixmap.width(); }
    int Height() const { return hover_.pixmap.height(); }

    bool Hovering() const { return hovering_; }
    // The number of the bitmap the button shows in its current state; 0 when
    // that state has no bitmap.
    int ShownBitmap() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Face {
        int number = 0;
        QPixmap pixmap;
    };
    static bool Load(Face& face, int number);
    const Face& ShownFace() const;

    Face normal_;
    Face hover_;
    Face pressed_;
    Face focus_;
    Face disabled_;
    bool hovering_ = false;
};
