#include "script/Function.h"

extern "C" {
#include <lua.h>
}

#include "script/Context.h"
#include "script/ScriptHeap.h"
#include "script/State.h"
#include "script/Variable.h"

namespace Mirev::Script {

using SmartPointer::SharedPtr;

void Function::Push(lua_State* L)
{
    // The userdata holds a counted reference; its "__gc" drops it.
    auto** slot = static_cast<Function**>(lua_newuserdata(L, sizeof(Function*)));
    *slot = this;
    AddReference();
    lua_newtable(L);
    lua_pushcfunction(L, &Function::Collect);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, &Function::Trampoline, 1);
}

int Function::Collect(lua_State* L)
{
    auto** slot = static_cast<Function**>(lua_touserdata(L, 1));
    if (slot && *slot) {
        Function* function = *slot;
        *slot = nullptr;
        function->ReleaseReference();
    }
    return 0;
}

namespace {

// Lifts the memory limit of a running file while native code runs.
class NativeMemory {
public:
    explicit NativeMemory(lua_State* L)
    {
        void* heap = nullptr;
        if (lua_getallocf(L, &heap) == &ScriptHeap::LuaAllocate) {
            heap_ = static_cast<ScriptHeap*>(heap);
            applied_ = heap_->ApplyLuaLimit(false);
        }
    }
    ~NativeMemory()
    {
        if (heap_)
            heap_->ApplyLuaLimit(applied_);
    }
    NativeMemory(const NativeMemory&) = delete;
    NativeMemory& operator=(const NativeMemory&) = delete;

private:
    ScriptHeap* heap_ = nullptr;
    bool applied_ = true;
};

}  // namespace

int Function::Trampoline(lua_State* L)
{
    const int argumentCount = lua_gettop(L);
    auto** slot = static_cast<Function**>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!slot || !*slot)
        return 0;
    SharedPtr<Function> function(*slot);  // the call may drop the closure
    Context* context = function->context_.Get();
    if (!context || !context->IsInitialized())
        return 0;

    // The native code converts arguments and pushes results, which allocate:
    // a memory error there would jump over the C++ frames below.
    NativeMemory native(L);
    // Lookups made by the native code address this Lua stack.
    SharedPtr<State> state(new State(context, SharedPtr<Stack>(new Stack(L, false))));
    context->PushActiveState(state.Get());
    const int results = function->Call(*state, argumentCount);
    state->GetWalker().Reset();
    context->PopActiveState();

    for (int i = 0; i < results; ++i) {
        if (Variable* value = state->Result(static_cast<size_t>(i)))
            value->Push(L);
        else
            lua_pushnil(L);
    }
    return results;
}

namespace {

std::string Argument(lua_State* L, int index, int count, const std::string& fallback)
{
    if (index > count)
        return fallback;
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string();
}

}  // namespace

int GeneralFunction::Call(State& state, int argumentCount)
{
    return callee_(&state, argumentCount);
}

int Function1::Call(State& state, int argumentCount)
{
    callee_(&state, Argument(state.Lua(), 1, argumentCount, fallback_));
    return 0;
}

int Function2::Call(State& state, int argumentCount)
{
    callee_(&state, Argument(state.Lua(), 1, argumentCount, fallback1_),
            Argument(state.Lua(), 2, argumentCount, fallback2_));
    return 0;
}

}  // namespace Mirev::Script
