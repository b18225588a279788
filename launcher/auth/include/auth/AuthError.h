#pragma once

// Tells the player why a login (or, with `isOtp`, a one-time password) was
// refused: the message for the result code with "(A<code>)" or "(B<code>)"
// appended, in the warning dialog. Code 5010 (ORMA ID not registered for the
// game) asks instead whether to register, and Yes opens the registration page
// of the player site in the browser.
void ShowAuthError(bool isOtp, int code);
