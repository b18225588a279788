/*
 * Maps a Lua status to a ScriptResult: zero is success, and any unlisted status, such as
 * LUA_ERRRUN, becomes kRuntimeError.
 */
#include "script/ScriptResult.h"

extern "C" {
#include <lua.h>
}

namespace Mirev::Script {

ScriptResult ResultFromLuaStatus(int status)
{
    switch (status) {
    case 0:
        return kSucceeded;
    case LUA_ERRSYNTAX:
        return kSyntaxError;
    case LUA_ERRMEM:
        return kOutOfMemory;
    case LUA_ERRERR:
        return kErrorHandlerFailed;
    default:
        return kRuntimeError;
    }
}

}  // namespace Mirev::Script
