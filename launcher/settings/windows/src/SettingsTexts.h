#pragma once

#include <QString>

// Texts of the settings windows: from the launcher's text table by number,
// or a caption of the windows themselves in the language of the loaded
// texts (English with the overseas bundle).
QString TableText(int number);
QString Caption(const char* japanese, const char* english);
