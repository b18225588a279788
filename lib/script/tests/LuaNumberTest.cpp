/*
 * Checks that this Lua build uses 32-bit float numbers: a compile-time size check, a value pushed
 * through the C API, and the text a few chunks return from a state that has only the base and
 * string libraries open.
 */
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <memory>
#include <string>

// The settings files are read by the game with 32-bit float numbers; these
// checks fail at once if Lua was built with doubles.
namespace {

using LuaState = std::unique_ptr<lua_State, decltype(&lua_close)>;

// Opens only the base and string libraries, which cover every call the cases make (tostring,
// tonumber, string.format).
LuaState NewState()
{
    LuaState state(luaL_newstate(), &lua_close);
    lua_pushcfunction(state.get(), luaopen_base);
    lua_call(state.get(), 0, 0);
    lua_pushcfunction(state.get(), luaopen_string);
    lua_call(state.get(), 0, 0);
    return state;
}

std::string Evaluate(lua_State* L, const char* chunk)
{
    // On failure the chunk's error message is returned with an "error: " prefix, so the comparison
    // fails and shows the message.
    if (luaL_dostring(L, chunk) != 0)
        return std::string("error: ") + lua_tostring(L, -1);
    // On success the chunk's single return value is on top of the stack; it is read as text, then
    // popped.
    std::string result = lua_tostring(L, -1);
    lua_pop(L, 1);
    return result;
}

}  // namespace

TEST(LuaNumbers, AreSinglePrecision)
{
    static_assert(sizeof(lua_Number) == sizeof(float));
    LuaState state = NewState();
    lua_State* L = state.get();

    // A float holds 24 bits of mantissa, so 16777217 (2^24 + 1) cannot be stored and rounds to
    // 16777216.
    lua_pushinteger(L, 16777217);
    EXPECT_EQ(lua_tointeger(L, -1), 16777216);
    lua_pop(L, 1);

    const struct {
        const char* chunk;
        const char* text;
    } cases[] = {
        {"return tostring(0.1)", "0.10000000149012"},
        {"return tostring(16777217)", "16777216"},
        {"return tostring(1/3)", "0.33333334326744"},
        {"return tostring(100)", "100"},
        {"return string.format('%d', 3.7)", "3"},
        {"return tostring(tonumber('0x10'))", "16"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Evaluate(L, c.chunk), c.text) << c.chunk;
}
