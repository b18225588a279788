#pragma once

#include <QPoint>
#include <QRect>

#include "uilogic/MainControl.h"

// Where template 102 puts its controls and which bitmaps its buttons wear.
namespace MainDialogLayout {

struct BitmapButton {
    MainControl id;
    const char* text;
    int normal, hover, pressed, focus, disabled;
    QPoint position;
};

inline constexpr BitmapButton kBitmapButtons[] = {
    {MainControl::kLogin, "ログイン", 331, 330, 329, 0, 339, {22, 344}},
    {MainControl::kRegister, "新規登録", 337, 336, 335, 0, 341, {256, 586}},
    {MainControl::kLine, "Login LINE", 377, 376, 374, 0, 375, {22, 496}},
    {MainControl::kTwitter, "Login Twitter", 395, 394, 392, 0, 393, {22, 434}},
    {MainControl::kPlayerSite, "web", 448, 449, 451, 0, 450, {22, 586}},
    {MainControl::kPlayerSiteLoggedIn, "web", 461, 460, 458, 0, 459, {22, 476}},
    {MainControl::kClose, "×", 300, 301, 302, 0, 0, {1236, 4}},
    {MainControl::kCloseLoggedIn, "×", 470, 469, 468, 0, 0, {1236, 4}},
    {MainControl::kStart, "Start", 172, 171, 170, 172, 452, {22, 196}},
    {MainControl::kFileCheck, "File check", 169, 168, 167, 169, 206, {22, 122}},
    {MainControl::kConfig, "Config", 166, 165, 164, 166, 453, {210, 122}},
    {MainControl::kPlayCloud, "Play Cloud", 360, 359, 358, 0, 0, {22, 386}},
    {MainControl::kHelp, "Help", 357, 356, 355, 0, 0, {342, 386}},
};

// The overseas edition's Start sits lower.
inline constexpr QPoint kOverseasStart{22, 220};

struct PlainButton {
    MainControl id;
    const char* text;
};

// Buttons without a skin; the template hides them all.
inline constexpr PlainButton kPlainButtons[] = {
    {MainControl::kExit, "Exit"},
    {MainControl::kHiddenStart, "Hidden Start"},
    {MainControl::kOpenIdSelect, "OpenID Select"},
    {MainControl::kOpenIdStart, "OpenID Start"},
    {MainControl::kUnusedLine, "Login LINE"},
};

inline constexpr QRect kAccount{34, 226, 290, 24};
inline constexpr QRect kPassword{34, 296, 290, 24};
inline constexpr QRect kSaveAccount{334, 232, 16, 14};
inline constexpr QRect kSavePassword{334, 302, 116, 14};
inline constexpr QRect kServerList{400, 46, 100, 168};  // with the list dropped down
inline constexpr QRect kDebugSettings{400, 3, 140, 32};
inline constexpr QRect kVersion{20, 700, 83, 12};
inline constexpr int kVersionFontPixels = 10;
inline constexpr QRect kWeb{434, 48, 824, 652};
inline constexpr QRect kProgress{32, 654, 348, 10};
// Repainted on every tick of an update inside the window.
inline constexpr QRect kStatusArea{QPoint(13, 634), QPoint(388, 696)};

// The login view's panels behind the form and its two fields.
inline constexpr QPoint kFormFrame{12, 200};
inline constexpr QPoint kAccountFrame{29, 221};
inline constexpr QPoint kPasswordFrame{29, 291};

// Login fields: a cell height of 20 pixels, weight 600.
inline constexpr int kFieldFontPixels = 17;
inline constexpr int kFieldFontWeight = 600;
inline constexpr int kFieldCharacters = 32;

}  // namespace MainDialogLayout
