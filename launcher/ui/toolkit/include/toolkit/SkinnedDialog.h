#pragma once

#include <QColor>
#include <QDialog>

#include "toolkit/DialogFonts.h"
#include "toolkit/DialogUtil.h"

class QPainter;

// The base of the launcher's skinned dialogs: a borderless modal dialog with
// the two dialog fonts, its background and drag band (`Skin()`), painted from
// bitmaps. `templateNumber` is the resource template the dialog stands for.
class SkinnedDialog : public QDialog {
    Q_OBJECT

public:
    explicit SkinnedDialog(int templateNumber, QWidget* parent = nullptr);

    int TemplateNumber() const { return templateNumber_; }
    const QFont& LargeFont() const { return fonts_.Large(); }
    const QFont& SmallFont() const { return fonts_.Small(); }
    DialogUtil& Skin() { return skin_; }
    const DialogUtil& Skin() const { return skin_; }

    // Red 4, green 35, blue 151: the colour of texts drawn on the skins.
    static QColor TextColor();

    // Ends the modal run; exec() returns `code`.
    void EndDialog(int code) { done(code); }

protected:
    // Runs once, when the dialog is first shown (the place to start timers).
    virtual void OnInitDialog() {}
    // Draws over the background; the default draws nothing.
    virtual void PaintContent(QPainter& painter);
    // `text` in the large font and the text colour, transparent background.
    void DrawSkinText(QPainter& painter, const QRect& rect, const QString& text, int flags) const;

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int templateNumber_;
    DialogFonts fonts_;
    DialogUtil skin_;
    bool initialised_ = false;
};
