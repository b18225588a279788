#pragma once

#include <string>

#include "host/TextTable.h"

// The pre-download program's texts: its own Japanese table, or, when a line
// of "edition.txt" in its folder is exactly "na", the overseas bundle
// "zarnpredownload_na.dll" beside it. `programFolder` ends with the separator.
TextTable ProgramTexts(const std::string& programFolder);
