#pragma once

#include <QString>

// Texts of the settings windows, from the launcher's text table by number.
QString TableText(int number);
