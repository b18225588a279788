#pragma once

// The controls of the main launcher window (template 102) by identifier.
enum class MainControl : int {
    kClose = 1000,             // "×" of the login view
    kStart = 1001,
    kFileCheck = 1002,
    kConfig = 1003,
    kExit = 1004,              // hidden and disabled
    kWeb = 1005,               // the launcher page
    kCloseLoggedIn = 1006,     // "×" of the logged-in view
    kPlayCloud = 1030,
    kHelp = 1032,
    kUnusedLine = 1033,        // hidden, not used
    kPlayerSite = 1034,        // "web" of the login view
    kVersion = 1035,
    kVersionHidden = 1036,
    kRegister = 1037,
    kLine = 1038,
    kPlayerSiteLoggedIn = 1039,
    kOpenIdSelect = 1123,
    kOpenIdStart = 1125,
    kHiddenStart = 1137,
    kLogin = 1141,
    kTwitter = 1142,
    kAccount = 1143,
    kServerList = 1144,
    kPassword = 1145,
    kSaveAccount = 1146,
    kSavePassword = 1147,
    kDebugSettings = 1148,     // "LaodDebugSettings"
    kProgress = 1149,
};
