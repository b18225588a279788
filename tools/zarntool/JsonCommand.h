#pragma once

#include <string>

namespace zarntool {

// `zarntool json FILE`: reads FILE as the launcher reads the authentication
// service's answers and prints the object back on one line. A document that
// does not read is reported as "json: MESSAGE (line L, column C, offset O)",
// counted from 0 as the reader counts.
int RunJson(const std::string& file);

}  // namespace zarntool
