// Any bytes loaded as a settings file end in a ScriptResult, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "script/DirectoryContext.h"

namespace {

// Endless loops are legal Lua; the fuzzer only wants to know that loading
// ends in a result, so long runs are cut short with an error.
void StopLongRuns(lua_State* L, lua_Debug*)
{
    luaL_error(L, "instruction budget used up");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Precompiled chunks come only from the game installation: Lua 5.1 loads
    // bytecode without checking it, so they are trusted input, not fuzzed here.
    if (size > 0 && data[0] == 27)
        return 0;
    // A small heap, so the fallback to the global allocator is exercised too.
    Mirev::Script::ContextSetup setup;
    setup.heapSize = 64 * 1024;
    setup.nodePoolSize = 8;
    auto context = Mirev::Script::DirectoryContext::Create(setup);
    lua_sethook(context->Lua(), StopLongRuns, LUA_MASKCOUNT, 1000000);
    const int result = context->RunBuffer(reinterpret_cast<const char*>(data), size, "fuzz");
    if (result < Mirev::Script::kInvalidCall || result > Mirev::Script::kErrorHandlerFailed)
        std::abort();
    // Reading and writing back must cope with whatever the chunk left.
    context->Find("Ini")->ToText();
    return 0;
}
