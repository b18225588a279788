#pragma once

#include "host/TableMessage.h"

// Shows warning 210 and answers true while the servers are in maintenance
// ("IsInMaintenance" 1), unless the override IgnoreMaintenance is set.
bool RefusedForMaintenance();
