#pragma once

#include <string>
#include <vector>

namespace zarntool {

// `zarntool run [--runner system|custom=DIR|proton=DIR] [--prefix DIR]
// [--data-dir DIR] [--dir DIR] PROGRAM [COMMAND LINE]`: starts PROGRAM as the
// launcher starts the game: the command line (the remaining words joined by
// single spaces) split the Windows way, in PROGRAM's folder unless --dir says
// otherwise, and a Windows program through the runner the launcher's settings
// name (or --runner), its prefix set up first when it is new. Prints the
// command it started, waits, and exits with the program's exit code; 127
// when it could not start, 2 for wrong arguments.
int RunProgram(const std::vector<std::string>& arguments);

}  // namespace zarntool
