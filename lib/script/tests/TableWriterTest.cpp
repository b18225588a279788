/*
 * Tests the Lua table writer by comparing its exact Readable and Compact output, and by round
 * trips that write a value, load the text into a fresh Lua state and compare the result with the
 * original. The helpers IsWrittenKey, IsWrittenValue and Difference encode what the round trip
 * expects to survive: string and number keys, and boolean, string, table and non-NaN number
 * values. Everything else must vanish without a trace. RandomSettings builds reproducible tables
 * full of awkward keys, strings and numbers for the same check. Each test also checks that writing
 * leaves the caller's Lua stack as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "script/TableWriter.h"

using Mirev::Script::FormatNumber;
using Mirev::Script::KeyText;
using Mirev::Script::TextForm;
using Mirev::Script::ValueToText;
using Mirev::Script::WriteEntry;
using ::testing::AnyOf;
using ::testing::Eq;

namespace {

using LuaState = std::unique_ptr<lua_State, decltype(&lua_close)>;

// Makes a state with only the base, string and table libraries, owned by a LuaState that calls
// lua_close when it is dropped.
LuaState NewState()
{
    LuaState state(luaL_newstate(), &lua_close);
    // Each opener runs through lua_call rather than being called directly from C; since no results
    // are asked for, nothing stays on the stack.
    for (const lua_CFunction open : {luaopen_base, luaopen_string, luaopen_table}) {
        lua_pushcfunction(state.get(), open);
        lua_call(state.get(), 0, 0);
    }
    return state;
}

// Runs `chunk` and leaves its one result on the stack; the error text when it
// does not load or run.
std::string RunChunk(lua_State* L, const std::string& chunk)
{
    // A failed load or run leaves its message on top, and popping it keeps the stack as before; an
    // empty return means success, with the one result on top.
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "chunk") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    return {};
}

// These are the key types the round-trip check expects the writer to keep; entries under any other
// key, such as a boolean, are ignored by Difference.
bool IsWrittenKey(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER;
}

bool IsWrittenValue(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
    case LUA_TSTRING:
    case LUA_TTABLE:
        return true;
    case LUA_TNUMBER: {
        const lua_Number n = lua_tonumber(L, index);
        // Only NaN compares unequal to itself, so NaN values count as not written while infinities
        // count as written.
        return n == n;
    }
    default:
        return false;
    }
}

// Gives text for failure messages: numbers as FormatNumber spells them, strings as their text,
// anything else as its type name.
std::string Describe(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TNUMBER)
        return FormatNumber(lua_tonumber(L, index));
    if (lua_type(L, index) == LUA_TSTRING)
        return lua_tostring(L, index);
    return lua_typename(L, lua_type(L, index));
}

// Where the value at `b`/`ib` differs from the written part of the value at
// `a`/`ia`; empty when they are equal. Both indices are absolute.
std::string Difference(lua_State* a, int ia, lua_State* b, int ib)
{
    // A key missing from b reads back as nil and lands here, so a written 5 that loads as nothing
    // gives ": 5 became nil".
    if (lua_type(a, ia) != lua_type(b, ib))
        return ": " + Describe(a, ia) + " became " + Describe(b, ib);
    switch (lua_type(a, ia)) {
    case LUA_TBOOLEAN:
        return lua_toboolean(a, ia) == lua_toboolean(b, ib) ? "" : ": boolean differs";
    case LUA_TNUMBER:
        return lua_tonumber(a, ia) == lua_tonumber(b, ib) ? "" : ": " + Describe(a, ia) + " became " + Describe(b, ib);
    case LUA_TSTRING: {
        std::size_t lengthA = 0;
        std::size_t lengthB = 0;
        const char* textA = lua_tolstring(a, ia, &lengthA);
        const char* textB = lua_tolstring(b, ib, &lengthB);
        return std::string(textA, lengthA) == std::string(textB, lengthB) ? "" : ": string differs";
    }
    // Tables fall through to the entry-by-entry walk below.
    case LUA_TTABLE:
        break;
    default:
        return ": unexpected type";
    }

    // Only a's written entries are counted, and each must be found equal in b; the total is then
    // compared with all of b's entries, so b may hold nothing extra.
    int expected = 0;
    lua_pushnil(a);
    while (lua_next(a, ia) != 0) {
        if (IsWrittenKey(a, -2) && IsWrittenValue(a, -1)) {
            ++expected;
            if (lua_type(a, -2) == LUA_TNUMBER) {
                // The key is copied into b's state with the same type, so rawget finds the same
                // slot without running metamethods.
                lua_pushnumber(b, lua_tonumber(a, -2));
            } else {
                std::size_t length = 0;
                const char* key = lua_tolstring(a, -2, &length);
                lua_pushlstring(b, key, length);
            }
            lua_rawget(b, ib);
            // Absolute tops are passed because the recursion pushes onto both stacks, which would
            // shift relative indices.
            std::string difference = Difference(a, lua_gettop(a), b, lua_gettop(b));
            lua_pop(b, 1);
            if (!difference.empty()) {
                // The key is prefixed on the way out, so a nested mismatch reads as a path, such
                // as "[Windows][Width]: 1920 became 1080".
                difference = "[" + Describe(a, -2) + "]" + difference;
                // Pops the key and value that lua_next left, restoring a's stack before the early
                // return.
                lua_pop(a, 2);
                return difference;
            }
        }
        // Pops only the value; the key stays so lua_next can find the next entry.
        lua_pop(a, 1);
    }
    int found = 0;
    lua_pushnil(b);
    // Counts every entry of b, of whatever type, since all of b came from the written text.
    while (lua_next(b, ib) != 0) {
        ++found;
        lua_pop(b, 1);
    }
    return found == expected ? "" : ": " + std::to_string(found) + " entries, expected " + std::to_string(expected);
}

// Writes the value in both forms, loads each text into a fresh state, as an
// assignment and as "return " + the bare value, and compares with the written
// part of the original.
::testing::AssertionResult RoundTrips(lua_State* L, int index)
{
    // Every check runs in both forms, and the first failure returns at once with the chunk that
    // caused it.
    for (const TextForm form : {TextForm::Readable, TextForm::Compact}) {
        const int top = lua_gettop(L);
        const std::string assignment = ValueToText(L, index, "Settings", form);
        // An empty name gives the bare value text, which the loop below loads after "return ".
        const std::string bare = ValueToText(L, index, "", form);
        // Writing must leave the caller's stack exactly as it was.
        if (lua_gettop(L) != top)
            return ::testing::AssertionFailure() << "the stack changed";
        for (const std::string& chunk : {assignment + "return Settings", "return " + bare}) {
            // Each chunk gets a new state, so the global set by the assignment form cannot leak
            // into the check of the bare form.
            LuaState fresh = NewState();
            const std::string error = RunChunk(fresh.get(), chunk);
            if (!error.empty())
                return ::testing::AssertionFailure() << error << " in\n" << chunk;
            const std::string difference = Difference(L, index, fresh.get(), lua_gettop(fresh.get()));
            if (!difference.empty())
                return ::testing::AssertionFailure() << "value" << difference << " in\n" << chunk;
        }
    }
    return ::testing::AssertionSuccess();
}

// Settings tables with the awkward strings, keys and numbers.
class RandomSettings {
public:
    // A fixed seed makes the generated tables the same on every run, so a failing case number can
    // be repeated.
    explicit RandomSettings(unsigned seed) : random_(seed) {}

    void PushTable(lua_State* L, int depth)
    {
        lua_newtable(L);
        // The top table gets 0 to 7 pushes and nested tables 0 to 5; a repeated key overwrites the
        // earlier one, so a table may end up with fewer entries.
        const int entries = Below(depth == 0 ? 8 : 6);
        for (int i = 0; i < entries; ++i) {
            PushKey(L);
            PushValue(L, depth + 1);
            // PushKey never yields nil or NaN, the two keys rawset refuses, so this cannot raise
            // an error.
            lua_rawset(L, -3);
        }
    }

private:
    // Returns a uniform integer from 0 to n - 1; n must be at least 1.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    void PushText(lua_State* L)
    {
        static const std::string pieces[] = {
            "a", "Zq", " ", "_", ".", "\"", "\\", "\n", "\r", "\r\n", "]]", "]=]", "]==]", "[[", "[=[", "]",
            "[", "=", "--", "'", "\t", std::string(1, '\0'), "\xc3\xa9", "7",
        };
        // One string in six starts with a newline, the case a long bracket must double, because
        // Lua drops a newline that directly follows the opener.
        std::string text = Below(6) == 0 ? "\n" : "";
        // Zero to six pieces are appended, so the empty string occurs. The pieces mix quotes,
        // backslashes, line ends, long-bracket openers and closers, a NUL byte and non-ASCII
        // bytes.
        for (int i = Below(7); i > 0; --i)
            text += pieces[Below(static_cast<int>(std::size(pieces)))];
        lua_pushlstring(L, text.data(), text.size());
    }

    // A number with six significant digits survives the writing exactly.
    void PushNumber(lua_State* L)
    {
        // One case in twelve gives +infinity and one gives -infinity, two give an integer from
        // -1000 to 2999, and the other eight give a decimal.
        switch (Below(12)) {
        case 0:
            lua_pushnumber(L, std::numeric_limits<lua_Number>::infinity());
            return;
        case 1:
            lua_pushnumber(L, -std::numeric_limits<lua_Number>::infinity());
            return;
        case 2:
        case 3:
            lua_pushinteger(L, Below(4000) - 1000);
            return;
        default:
            // Up to six digits times a power of ten from -10 to 10; for example, "-123456e-3"
            // parses to -123.456.
            const std::string text = (Below(2) ? "-" : "") + std::to_string(Below(1000000)) + "e" +
                                     std::to_string(Below(21) - 10);
            lua_pushnumber(L, static_cast<lua_Number>(std::strtod(text.c_str(), nullptr)));
        }
    }

    void PushKey(lua_State* L)
    {
        static const char* const names[] = {
            "Width", "_", "x1", "End", "self", "end", "nil", "true", "and", "while", "function",
            "", "1abc", "9", "a.b", "a b", "Full-Screen",
        };
        // Cases 0-1 take a fixed name (reserved words, non-identifiers, the empty string), 2-3 a
        // small array index, 4 any number, 5 the boolean true, whose entry the check ignores, and
        // 6-9 random text.
        switch (Below(10)) {
        case 0:
        case 1:
            lua_pushstring(L, names[Below(static_cast<int>(std::size(names)))]);
            return;
        case 2:
        case 3:
            lua_pushinteger(L, Below(6) + 1);
            return;
        case 4:
            PushNumber(L);
            return;
        case 5:
            lua_pushboolean(L, 1);
            return;
        default:
            PushText(L);
        }
    }

    void PushValue(lua_State* L, int depth)
    {
        // Below depth 4, cases 10 and 11 add a nested table; from depth 4 the range stops at 9, so
        // tables nest at most three levels below the top one.
        switch (Below(depth < 4 ? 12 : 10)) {
        case 0:
            lua_pushboolean(L, Below(2));
            return;
        case 1:
            // A function, like the NaN in case 2, is a value the writer drops, and Difference
            // skips such an entry.
            lua_pushcfunction(L, luaopen_base);
            return;
        case 2:
            lua_pushnumber(L, std::numeric_limits<lua_Number>::quiet_NaN());
            return;
        case 3:
        case 4:
        case 5:
            PushNumber(L);
            return;
        case 10:
        case 11:
            PushTable(L, depth);
            return;
        default:
            PushText(L);
        }
    }

    std::mt19937 random_;
};

}  // namespace

// Both orders are accepted because Lua's table traversal order is not fixed.
TEST(TableWriter, WritesTheSettingsExample)
{
    LuaState state = NewState();
    lua_State* L = state.get();
    ASSERT_EQ(RunChunk(L, "return {Windows = {Width = 1920}, Version = 70006}"), "");

    const std::string windows = "    Windows = {\n        Width = 1920,\n    },\n";
    const std::string version = "    Version = 70006,\n";
    EXPECT_THAT(ValueToText(L, -1, "Ini", TextForm::Readable),
                AnyOf(Eq("Ini = {\n" + windows + version + "}\n"), Eq("Ini = {\n" + version + windows + "}\n")));
    EXPECT_THAT(ValueToText(L, -1, "Ini", TextForm::Compact),
                AnyOf(Eq("Ini={Windows={Width=1920,},Version=70006,}\n"),
                      Eq("Ini={Version=70006,Windows={Width=1920,},}\n")));

    // Only the table from the chunk remains: writing left nothing pushed.
    EXPECT_EQ(lua_gettop(L), 1);
}

// WriteEntry appends to `out` at the given depth and adds no trailing comma or line break, as the
// expected text shows.
TEST(TableWriter, WritesAnEntryAtItsDepthAfterWhatIsThere)
{
    LuaState state = NewState();
    lua_State* L = state.get();
    ASSERT_EQ(RunChunk(L, "return {Width = 1920}"), "");
    lua_pushnil(L);

    std::string out = "{\n";
    // The index is absolute: slot 1 holds the table and slot 2 the nil pushed above.
    ASSERT_TRUE(WriteEntry(L, 1, "Windows", 1, TextForm::Readable, out));
    // A nil value is not written, so the call returns false and leaves `out` unchanged.
    EXPECT_FALSE(WriteEntry(L, -1, "Nothing", 1, TextForm::Readable, out));
    EXPECT_EQ(out, "{\n    Windows = {\n        Width = 1920,\n    }");
    EXPECT_EQ(lua_gettop(L), 2);
}

TEST(TableWriter, WritesEachValueExactly)
{
    const struct {
        const char* chunk;
        const char* readable;
        const char* compact;
    } cases[] = {
        {"return true", "Ini = true\n", "Ini=true\n"},
        {"return 0.5", "Ini = 0.5\n", "Ini=0.5\n"},
        {"return 'plain'", "Ini = \"plain\"\n", "Ini=\"plain\"\n"},
        {"return nil", "", ""},
        {"return print", "", ""},
        {"return 0/0", "", ""},
        {"return {Window = {}}", "Ini = {\n    Window = {\n    },\n}\n", "Ini={Window={},}\n"},
        {"return {Windows = {Width = 1920}}", "Ini = {\n    Windows = {\n        Width = 1920,\n    },\n}\n",
         "Ini={Windows={Width=1920,},}\n"},
        // Entries that are not written leave no key, separator or comma: a
        // function, NaN, a boolean key, a table inside itself.
        {"local t = {1, print, 0/0, 'x', 5, [true] = 2} t[6] = t return t",
         "Ini = {\n    [1] = 1,\n    [4] = \"x\",\n    [5] = 5,\n}\n", "Ini={[1]=1,[4]=\"x\",[5]=5,}\n"},
        {R"(return {'plain text', 'a\nb', 'say "hi"', [[C:\dir]], '', {['end'] = 1}})",
         R"(Ini = {
    [1] = "plain text",
    [2] = [[a
b]],
    [3] = [[say "hi"]],
    [4] = [[C:\dir]],
    [5] = "",
    [6] = {
        ["end"] = 1,
    },
}
)",
         "Ini={[1]=\"plain text\",[2]=[[a\nb]],[3]=[[say \"hi\"]],[4]=[[C:\\dir]],[5]=\"\",[6]={[\"end\"]=1,},}\n"},
    };
    // Each case gets a fresh state; the value is always at -1 and must stay the only stack entry.
    for (const auto& c : cases) {
        LuaState state = NewState();
        lua_State* L = state.get();
        const std::string chunk = c.chunk;
        ASSERT_EQ(RunChunk(L, chunk), "") << chunk;
        EXPECT_EQ(ValueToText(L, -1, "Ini", TextForm::Readable), c.readable) << chunk;
        EXPECT_EQ(ValueToText(L, -1, "Ini", TextForm::Compact), c.compact) << chunk;
        EXPECT_EQ(lua_gettop(L), 1) << chunk;
    }
}

// The cases expect quotes for text without a line feed, and otherwise the lowest long-bracket
// level whose closer cannot match early. "a\n]]b" takes level 1, and so does "a\nb]", since "]]]"
// would close right after b. A CR LF keeps the quoted form with escapes, because Lua turns line
// ends inside a long bracket into plain line feeds.
TEST(TableWriter, PicksALongBracketThatClosesOnlyAtTheEnd)
{
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"a\nb", "[[a\nb]]"},
        {"x]", "\"x]\""},
        {"a]]b", "\"a]]b\""},
        {"a\n]]b", "[=[a\n]]b]=]"},
        {"a\\]]b]=]", "[==[a\\]]b]=]]==]"},
        {"a\nb]", "[=[a\nb]]=]"},
        {"a\nb]=", "[[a\nb]=]]"},
        {"a\nb]=]", "[==[a\nb]=]]==]"},
        {"a\n[[b", "[=[a\n[[b]=]"},
        {"\nlead", "[[\n\nlead]]"},
        {"\n", "[[\n\n]]"},
        {"line\r\nend\\\"", "\"line\\r\\nend\\\\\\\"\""},
    };
    LuaState state = NewState();
    lua_State* L = state.get();
    for (const auto& c : cases) {
        lua_pushlstring(L, c.text.data(), c.text.size());
        EXPECT_EQ(ValueToText(L, -1, "", TextForm::Compact), c.written + "\n");
        // The string is the only value on the stack, so its absolute index is 1.
        EXPECT_TRUE(RoundTrips(L, 1));
        lua_pop(L, 1);
    }
}

// Identifiers are written bare, with case-sensitive reserved words ("End" stays bare). Every other
// string key becomes ["..."] with escapes, and numbers go in brackets as FormatNumber spells them.
// NaN and booleans give empty text, meaning the entry has no key.
TEST(TableWriter, KeyText)
{
    const struct {
        std::string key;
        const char* text;
    } names[] = {
        {"Width", "Width"},
        {"_x9", "_x9"},
        {"End", "End"},
        {"end", R"(["end"])"},
        {"while", R"(["while"])"},
        {"", R"([""])"},
        {"1a", R"(["1a"])"},
        {"a.b", R"(["a.b"])"},
        {"a b", R"(["a b"])"},
        {"[x]", R"(["[x]"])"},
        {"a\"b\\c\nd\re", R"(["a\"b\\c\nd\re"])"},
    };
    LuaState state = NewState();
    lua_State* L = state.get();
    for (const auto& c : names) {
        lua_pushlstring(L, c.key.data(), c.key.size());
        EXPECT_EQ(KeyText(L, -1), c.text);
        lua_pop(L, 1);
    }

    const struct {
        lua_Number key;
        const char* text;
    } numbers[] = {
        {2, "[2]"},
        {-0.5f, "[-0.5]"},
        {1234567, "[1.23457e+06]"},
        {std::numeric_limits<lua_Number>::infinity(), "[1e999]"},
        {std::numeric_limits<lua_Number>::quiet_NaN(), ""},
    };
    for (const auto& c : numbers) {
        lua_pushnumber(L, c.key);
        EXPECT_EQ(KeyText(L, -1), c.text);
        lua_pop(L, 1);
    }

    lua_pushboolean(L, 1);
    EXPECT_EQ(KeyText(L, -1), "");
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

// Default stream settings mean six significant digits, with exponent form above 999999 or below
// 0.0001, so 999999.5 rounds to "1e+06". Several inputs are float literals: 0.1f is not exactly
// 0.1 yet prints as "0.1". Infinity becomes 1e999, which overflows back to infinity when Lua reads
// it, and NaN has no text.
TEST(TableWriter, FormatsNumbersLikeAStreamWithDefaultSettings)
{
    const struct {
        lua_Number n;
        const char* text;
    } cases[] = {
        {1920, "1920"},
        {0.5f, "0.5"},
        {70006, "70006"},
        {123456, "123456"},
        {1000000, "1e+06"},
        {1234567, "1.23457e+06"},
        {999999.5f, "1e+06"},
        {0.1f, "0.1"},
        {3.14159265f, "3.14159"},
        {-0.0001f, "-0.0001"},
        {0.00012345f, "0.00012345"},
        {1e-5f, "1e-05"},
        {1e+20f, "1e+20"},
        {0, "0"},
        {-0.0f, "-0"},
        {-42, "-42"},
        {std::numeric_limits<lua_Number>::infinity(), "1e999"},
        {-std::numeric_limits<lua_Number>::infinity(), "-1e999"},
        {std::numeric_limits<lua_Number>::quiet_NaN(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.n), c.text) << c.text;
}

// Infinities as values and as keys must load back; the NaN entries are dropped, which Difference
// allows.
TEST(TableWriter, NonFiniteNumbersLoadBack)
{
    LuaState state = NewState();
    lua_State* L = state.get();
    ASSERT_EQ(RunChunk(L, "return {1/0, -1/0, 0/0, 4, [1/0] = 'up', [-1/0] = 'down', nested = {0/0}}"), "");
    EXPECT_TRUE(RoundTrips(L, 1));

    ASSERT_EQ(RunChunk(L, "return -1/0"), "");
    EXPECT_EQ(ValueToText(L, -1, "Ini", TextForm::Compact), "Ini=-1e999\n");
    // The index is 2 because the table from the first chunk is still at 1.
    EXPECT_TRUE(RoundTrips(L, 2));
}

// A chain of 5000 tables, each under key x. What loads back is exactly 100 levels deep, so deeper
// tables are left out instead of being written as text Lua cannot read.
TEST(TableWriter, LeavesOutTablesTooDeepForLuaToRead)
{
    LuaState state = NewState();
    lua_State* L = state.get();
    ASSERT_EQ(RunChunk(L, "local t = {} local top = t for i = 1, 5000 do t.x = {} t = t.x end return top"), "");
    for (const TextForm form : {TextForm::Readable, TextForm::Compact}) {
        LuaState fresh = NewState();
        const std::string text = ValueToText(L, 1, "T", form);
        EXPECT_EQ(RunChunk(fresh.get(), text + "local depth = 0 while T do depth = depth + 1 T = T.x end return depth"),
                  "");
        EXPECT_EQ(lua_tonumber(fresh.get(), -1), 100);
    }
}

// 400 generated tables; each is popped after its check, so the table under test is always at index
// 1.
TEST(TableWriter, RandomSettingsLoadBackEqual)
{
    LuaState state = NewState();
    lua_State* L = state.get();
    RandomSettings settings(20240611);
    for (int i = 0; i < 400; ++i) {
        settings.PushTable(L, 0);
        ASSERT_TRUE(RoundTrips(L, 1)) << "case " << i;
        lua_pop(L, 1);
    }
}
