#pragma once

#include <string>
#include <vector>

#include "ProgressReporter.h"

namespace zarntool {

// `zarntool patch --patch-url URL --master-url URL --dir DIR [options]`: one
// update of DIR with the patch engine, counters once a second, the outcome
// at the end. Exits with the engine's result code (255 for codes above it).
int RunPatch(const std::vector<std::string>& arguments, const TransferOptions& options);

}  // namespace zarntool
