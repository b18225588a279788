#pragma once

#include <QWebEngineScript>

// The page's `window.external`, supplied before any script of the page runs:
// a property whose name begins with "xxy" (full-width letters count as their
// ASCII forms, case counts) reads "Wibble"; any other name is unknown to it.
// Unknown names read as undefined; assigning one throws.
QWebEngineScript ExternalObjectScript();
