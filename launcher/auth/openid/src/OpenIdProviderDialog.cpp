/*
 * Builds the login-provider choice dialog on a skinned background with a drag band, then sets up
 * three skin buttons from one table. Each button gets an object name, text, three bitmaps and a
 * position, and a click ends the dialog with its OpenIDManager kind, which `exec()` returns.
 */
#include "openidwindows/OpenIdProviderDialog.h"

#include "auth/OpenIDManager.h"

OpenIdProviderDialog::OpenIdProviderDialog(QWidget* parent)
    : SkinnedDialog(kTemplate, parent), line_(this), twitter_(this), back_(this)
{
    Skin().SetBackground(kBackground);
    Skin().SetDragBandHeight(kDragBandHeight);

    const struct {
        SkinButton& button;
        const char* id;
        const char* text;
        QPoint at;
        int normal, hover, pressed;
        int result;
    } buttons[] = {
        {line_, "1030", "LINE", {38, 58}, 377, 376, 374, OpenIDManager::kLine},
        {twitter_, "1032", "Twitter", {288, 58}, 395, 394, 392, OpenIDManager::kTwitter},
        {back_, "1124", "Back", {46, 140}, 417, 416, 414, OpenIDManager::kNone},
    };
    for (const auto& b : buttons) {
        b.button.setObjectName(b.id);
        b.button.setText(QString::fromLatin1(b.text));
        b.button.SetBitmaps(b.normal, b.hover, b.pressed);
        b.button.move(b.at);
        // The result is captured by value because `b` refers into a local array that is gone once
        // the constructor returns.
        connect(&b.button, &QAbstractButton::clicked, this, [this, result = b.result] { EndDialog(result); });
    }
}
