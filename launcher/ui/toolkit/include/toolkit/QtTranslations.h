#pragma once

// Qt's own texts (the standard buttons of message boxes: "はい", "いいえ")
// in the edition's language: Japanese unless the overseas edition runs, whose
// texts are English like Qt's. Call once the application object exists.
// False when Qt's Japanese table is not installed (qt6-translations-l10n);
// the buttons then stay English.
bool LoadQtTranslations(bool overseas);
