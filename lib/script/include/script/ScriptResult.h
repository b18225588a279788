#pragma once

namespace Mirev::Script {

// The outcome of running a settings file or buffer.
enum ScriptResult : int {
    kInvalidCall = 0,      // no Lua state, no file name, no buffer
    kSucceeded = 1,
    kCannotRead = 2,       // the file could not be opened or read
    kSyntaxError = 3,
    kOutOfMemory = 4,
    kRuntimeError = 5,
    kErrorHandlerFailed = 6,
    kPrecompiledChunk = 7,  // refused: Lua 5.1 runs bytecode without checking it
};

// The result for a status code of the Lua loader or of a protected call.
ScriptResult ResultFromLuaStatus(int status);

}  // namespace Mirev::Script
