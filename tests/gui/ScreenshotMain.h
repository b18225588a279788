#pragma once

#include <functional>

#include "gui/ScreenshotSet.h"

// Whose texts the overseas bundle holds: the launcher's, loaded into Texts()
// before the overseas edition is drawn, or those of a program with a table of
// its own, which `render` reads from ScreenshotSet::Bundle() itself.
enum class BundleTexts { kLauncher, kOwnTable };

// The main of every screenshot program, `PROGRAM OUTPUT-DIRECTORY
// [OVERSEAS-BUNDLE]`: creates the application on the offscreen platform
// (unless the caller chose another), has `render` draw the Japanese edition
// and, with the bundle, the overseas one. Exits 0 when every picture was
// saved.
int ScreenshotMain(int argc, char** argv, const std::function<void(ScreenshotSet&)>& render,
                   BundleTexts texts = BundleTexts::kLauncher);
