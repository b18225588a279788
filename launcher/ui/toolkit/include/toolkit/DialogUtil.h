#pragma once

#include <functional>

#include <QPixmap>
#include <QPoint>

class QPainter;
class QWidget;

// The background of a skinned window and its dragging: one bitmap at 0, 0
// that also fixes the window's size (or a two-part one, 1280 wide with the
// second part at 412, 0), and a band at the top where a left-button press
// starts moving the window. The window system moves it where it can (Wayland
// ignores a window that moves itself); elsewhere the window follows the mouse.
class DialogUtil {
public:
    // Asks the window system to move `window` with the mouse; false when it
    // cannot.
    using SystemMove = std::function<bool(QWidget* window)>;

    static constexpr int kTwoPartWidth = 1280;
    static constexpr int kSecondPartX = 412;

    explicit DialogUtil(QWidget* owner);

    // Loads the bitmap and gives the owner its size, keeping its top-left
    // corner; false (background gone, size kept) when it cannot be loaded.
    bool SetBackground(int number);
    // Both bitmaps; the owner becomes 1280 wide and as high as `first`.
    bool SetTwoPartBackground(int first, int second);
    // Draws the background (and the second part) at the window's origin.
    void Paint(QPainter& painter) const;
    const QPixmap& Background() const { return background_; }

    // Presses at or above this height (client pixels from the top) start a
    // drag; 0 turns dragging off.
    void SetDragBandHeight(int height) { dragBandHeight_ = height; }
    int DragBandHeight() const { return dragBandHeight_; }
    bool Dragging() const { return dragging_; }
    // The default asks the window's QWindow (startSystemMove).
    void SetSystemMove(SystemMove systemMove) { systemMove_ = std::move(systemMove); }

    // Left-button events of the owner, in client coordinates.
    void OnButtonDown(const QPoint& position);
    void OnMouseMove(const QPoint& position);
    void OnButtonUp();

private:
    QWidget* owner_;
    QPixmap background_;
    QPixmap second_;
    bool twoPart_ = false;
    int dragBandHeight_ = 0;
    bool dragging_ = false;
    QPoint dragStart_;
    SystemMove systemMove_;
};
