/*
 * Reads and writes one script value through a Node bound to a weakly held context, a dotted path
 * and an optional base Variable. Every getter goes through ReadValue and every setter through
 * WriteValue. Both hand the path to the Walker of the context's current state, and give a default
 * or false once the context is gone or uninitialized.
 */
#include "script/Node.h"

extern "C" {
#include <lua.h>
}

#include <cmath>
#include <limits>

#include "script/Context.h"
#include "script/Function.h"
#include "script/TableWriter.h"

namespace Mirev::Script {

void Node::Bind(Context* context, const std::string& path, const Variable* base)
{
    context_ = SmartPointer::WeakPtr<Context>(context);
    path_.Assign(path);
    base_ = base;
}

// Runs `read` on the value of the path, left on top of the stack, or gives
// `nothing` when the context is gone or the path does not resolve.
template <class Reader, class Result>
static Result ReadValue(const SmartPointer::WeakPtr<Context>& weak, const KeyPath& path, const Variable* base,
                        Reader&& read, Result nothing)
{
    Context* context = weak.Get();
    if (!context || !context->IsInitialized())
        return nothing;
    Walker& walker = context->CurrentState().GetWalker();
    int extra = 0;
    if (!walker.Resolve(path, base, &extra))
        return nothing;
    Result result = read(walker.Lua());
    // Pops only what Resolve pushed for this call; the values it walked stay on the stack for the
    // walker's next lookup.
    lua_pop(walker.Lua(), extra);
    return result;
}

// Assigns the value `push` leaves on the stack to the path.
static bool WriteValue(const SmartPointer::WeakPtr<Context>& weak, const KeyPath& path, const Variable* base,
                       const Walker::Pusher& push)
{
    Context* context = weak.Get();
    if (!context || !context->IsInitialized() || path.Empty())
        return false;
    return context->CurrentState().GetWalker().Assign(path, base, push);
}

int Node::Type()
{
    return ReadValue(context_, path_, base_, [](lua_State* L) {
        const int type = lua_type(L, -1);
        // A type code outside the known range is reported as nil.
        return type >= kTypeNil && type <= kTypeThread ? type : kTypeNil;
    }, 0);
}

float Node::GetNumber()
{
    return ReadValue(context_, path_, base_, [](lua_State* L) { return static_cast<float>(lua_tonumber(L, -1)); },
                     0.0f);
}

int Node::GetInteger()
{
    // This goes through a float, so integers past 2^24 come back rounded, and a path that does not
    // resolve gives 0.
    const float value = GetNumber();
    // NaN and both infinities give 0 rather than a clamped value.
    if (!std::isfinite(value))
        return 0;
    // Truncation toward zero, kept inside the range of an int.
    if (value >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    // INT_MAX as a float rounds up to 2147483648, so the check above clamps that value and
    // everything larger; INT_MIN is exact as a float.
    if (value <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

bool Node::GetBoolean()
{
    // A missing path gives false, and so do nil and false; any other value, 0 and the empty string
    // included, gives true.
    return ReadValue(context_, path_, base_, [](lua_State* L) { return lua_toboolean(L, -1) != 0; }, false);
}

std::string Node::GetString()
{
    return ReadValue(context_, path_, base_, [](lua_State* L) {
        const int type = lua_type(L, -1);
        if (type != LUA_TSTRING && type != LUA_TNUMBER)
            return std::string();
        // Converting a copy keeps the walker's own slot a number.
        lua_pushvalue(L, -1);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        std::string result(text, length);
        lua_pop(L, 1);
        return result;
    }, std::string());
}

bool Node::SetInteger(int value)
{
    // The int is stored as a lua_Number, so it keeps only that type's precision.
    return WriteValue(context_, path_, base_, [value](lua_State* L) { lua_pushnumber(L, static_cast<lua_Number>(value)); });
}

bool Node::SetNumber(float value)
{
    return WriteValue(context_, path_, base_, [value](lua_State* L) { lua_pushnumber(L, value); });
}

bool Node::SetString(const char* text)
{
    if (!text)
        return false;
    return WriteValue(context_, path_, base_, [text](lua_State* L) { lua_pushstring(L, text); });
}

bool Node::SetBoolean(bool value)
{
    return WriteValue(context_, path_, base_, [value](lua_State* L) { lua_pushboolean(L, value ? 1 : 0); });
}

bool Node::SetNil()
{
    return WriteValue(context_, path_, base_, [](lua_State* L) { lua_pushnil(L); });
}

bool Node::SetFunction(Function* function)
{
    if (!function)
        return false;
    return WriteValue(context_, path_, base_, [function](lua_State* L) { function->Push(L); });
}

std::string Node::ToText()
{
    // The joined path becomes the key text, so the written entry is named by the dotted path,
    // followed by a line end.
    const std::string key = path_.Joined();
    return ReadValue(context_, path_, base_, [&key](lua_State* L) {
        return ValueToText(L, lua_gettop(L), key, TextForm::Readable);
    }, std::string());
}

}  // namespace Mirev::Script
