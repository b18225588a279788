#pragma once

#include <string_view>

#include "app/Configuration.h"

// Reads "zarnlauncher_config.txt" from the launcher's folder, or else from
// the data folder, and applies its "key=value" lines to `config`: other
// servers for testing, and the override switches. Lines it cannot use are
// shown to the player, one box each. Nothing happens without the file.
// Start-up reads it twice; every reading applies its values again.
void ReadOverrideFile(Configuration& config);

// Applies the lines of that file's text, reporting the ones it cannot use.
void ApplyOverrideText(std::string_view content, Configuration& config);
