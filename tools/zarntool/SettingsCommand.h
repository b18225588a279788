#pragma once

#include <string>
#include <vector>

namespace zarntool {

// `zarntool settings --launcher-dir DIR --data-dir DIR ACTION`: the launcher's
// user settings in DIR, loaded as the launcher does at start-up, then
//   load                      nothing more
//   get KEY                   print the value (exit 1 when absent)
//   set [--string] KEY VALUE  assign and save
//   export | import           the support export of the settings dialog
int RunSettings(const std::vector<std::string>& arguments);

}  // namespace zarntool
