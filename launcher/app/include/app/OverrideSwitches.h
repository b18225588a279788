#pragma once

// Switches only the override file "zarnlauncher_config.txt" sets; zero
// unless it does.
struct OverrideSwitches {
    int ignoreMaintenance = 0;
    int isThreadDisplay = 0;
    int disablePatchCheck = 0;
    int launcherUrlForceJp = 0;
};
