#pragma once

#include "app/LaunchFlags.h"

// What the edition lets the main window do. The store edition's switch
// "IsWin10StoreUpdateEnable" comes from the management table.
class EditionRules {
public:
    explicit EditionRules(const LaunchFlags& flags) : flags_(flags) {}

    // The game is checked and updated by this launcher: not in bare mode,
    // Epic, Steam, or the store without its update switch. Decides the File
    // check button, the checks before a start and the LINE/Twitter logins.
    bool UpdatesRun() const;
    // The store edition with its update switch: the always-checked list runs
    // before the version comparison and nothing updates inside the window.
    bool StoreCheck() const;
    // "OpenID Select": neither bare mode nor a platform edition.
    bool OpenIdSelectAvailable() const;
    // "OpenID Start": a platform edition outside bare mode.
    bool OpenIdStartAvailable() const;

private:
    bool StoreUpdates() const;

    const LaunchFlags& flags_;
};
