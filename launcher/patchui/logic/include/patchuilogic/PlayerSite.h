#pragma once

// Whether the running launcher is the overseas edition; false until start-up
// has made the application.
bool OverseasEdition();

// The web button of the update windows: the players' site of the edition in
// the user's browser.
void OpenPlayerSite(bool overseas);
