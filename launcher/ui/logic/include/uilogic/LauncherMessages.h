#pragma once

#include "host/TableMessage.h"

// Shows warning 210 and answers true while the servers are in maintenance
// ("IsInMaintenance" 1), unless the override IgnoreMaintenance is set.
bool RefusedForMaintenance();

// After a login: shows text 125 while the game runs, else text 611 while the
// cloud client runs (error boxes), and answers whether either did.
bool RefusedForRunningPrograms();
