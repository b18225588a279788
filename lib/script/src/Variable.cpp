/*
 * Keeps one Lua value per Variable in the globals table, keyed by a light userdata holding the
 * Variable's own address. The value stays until Clear, which the destructor calls, sets it to nil.
 */
#include "script/Variable.h"

extern "C" {
#include <lua.h>
}

#include "script/Context.h"

namespace Mirev::Script {

Variable::Variable(Context* context) : context_(context) {}

Variable::~Variable()
{
    Clear();
}

void Variable::StoreTop(lua_State* L)
{
    if (!context_.IsAlive()) {
        lua_pop(L, 1);
        return;
    }
    lua_pushlightuserdata(L, this);
    // Moving the key below the value puts them in the order lua_settable expects, and it pops
    // both.
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
}

void Variable::Push(lua_State* L) const
{
    if (!context_.IsAlive()) {
        lua_pushnil(L);
        return;
    }
    lua_pushlightuserdata(L, const_cast<Variable*>(this));
    lua_gettable(L, LUA_GLOBALSINDEX);
}

void Variable::Clear()
{
    Context* context = context_.Get();
    if (!context || !context->IsInitialized())
        return;
    lua_State* L = context->Lua();
    lua_pushlightuserdata(L, this);
    lua_pushnil(L);
    lua_settable(L, LUA_GLOBALSINDEX);
}

}  // namespace Mirev::Script
