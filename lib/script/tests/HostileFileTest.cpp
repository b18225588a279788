// Settings files come from players (user.zarn, shared exports) and from patch
// lists (the game's default files): they may hold data only. Every hostile
// file here is a real file run through the real context, by both ways the
// launcher loads files.

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/Directories/StartUpInformation.h"
#include "script/DirectoryContext.h"
#include "script/ScriptHeap.h"
#include "support/TemporaryDirectory.h"

using namespace Mirev::Script;
using Mirev::SmartPointer::SharedPtr;
using testsupport::TemporaryDirectory;
namespace fs = std::filesystem;

namespace {

std::string CompiledChunk(const char* source)
{
    lua_State* L = luaL_newstate();
    luaL_loadbuffer(L, source, std::strlen(source), "compiled");
    std::string chunk;
    lua_dump(L, [](lua_State*, const void* data, size_t size, void* out) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
        return 0;
    }, &chunk);
    lua_close(L);
    return chunk;
}

std::string Replaced(std::string text, const std::string& word, const std::string& by)
{
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + by.size()))
        text.replace(at, word.size(), by);
    return text;
}

// A game folder whose script folder is the root "client", a data folder for
// the player's files, and a file outside both that must never run.
class HostileFiles : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    std::string marker = dir / "ran";
    std::string outside = dir / "game/outside.zarn";
    Mirev::Directories::StartUpInformation information;

    void SetUp() override
    {
        fs::create_directories(dir / "data");
        information.SetDirectory(Mirev::Directories::StartUpInformation::kDataDirectory, dir / "data");
        dir.WriteFile("game/script/part.zarn", "Ini.Part = 'ok'\n");
        dir.WriteFile("game/outside.zarn", "Escaped = true\n");
        dir.WriteFile("game/script/loop.zarn", "while true do end\n");
        dir.WriteFile("game/script/bomb.zarn", "local s = 'x'\nfor i = 1, 40 do s = s .. s end\nEscaped = true\n");
    }

    SharedPtr<DirectoryContext> MakeContext()
    {
        auto context = DirectoryContext::Create();
        context->SetRoot("client", dir / "game/script");
        return context;
    }

    // The player's file from the data folder (that way gives no message), or
    // a default file from the game's script folder.
    ScriptResult Load(DirectoryContext& context, bool playerFile, const std::string& content, std::string* error)
    {
        if (playerFile) {
            dir.WriteFile("data/user.zarn", content);
            ScriptResult result = kInvalidCall;
            context.DoSettingsFile("user.zarn", &result);
            return result;
        }
        dir.WriteFile("game/script/user_default.zarn", content);
        return context.DoFile("user_default.zarn", "client", error);
    }
};

}  // namespace

TEST_F(HostileFiles, NothingButTheTablesRuns)
{
    const std::string compiled = CompiledChunk("Escaped = true");
    const struct {
        const char* name;
        std::string content;  // MARKER and OUTSIDE stand for the two paths
        ScriptResult expected;
        const char* message;  // part of the error text
    } cases[] = {
        {"io.popen", "Ini = { A = 1 }\nio.popen('touch MARKER'):close()\n", kRuntimeError, "'io'"},
        {"io.open", "io.open('MARKER', 'w'):close()\n", kRuntimeError, "'io'"},
        {"os.execute", "os.execute('touch MARKER')\n", kRuntimeError, "'os'"},
        {"require", "require('os').execute('touch MARKER')\n", kRuntimeError, "'require'"},
        {"package", "package.loadlib('libc.so.6', 'system')('touch MARKER')\n", kRuntimeError, "'package'"},
        {"loadstring", "loadstring(\"os.execute('touch MARKER')\")()\n", kRuntimeError, "'loadstring'"},
        {"load", "load(function() return nil end)\n", kRuntimeError, "'load'"},
        {"loadfile", "loadfile('OUTSIDE')()\n", kRuntimeError, "'loadfile'"},
        {"dofile_absolute", "dofile_absolute('OUTSIDE')\n", kRuntimeError, "'dofile_absolute'"},
        {"debug", "debug.getregistry()\n", kRuntimeError, "'debug'"},
        {"setfenv", "setfenv(1, {})\n", kRuntimeError, "'setfenv'"},
        {"string.dump", "string.dump(print)\n", kRuntimeError, "'dump'"},
        {"failing metamethod",
         "Ini = setmetatable({}, { __index = function() os.execute('touch MARKER') end })\nlocal x = Ini.Missing\n",
         kRuntimeError, "'setmetatable'"},
        {"binary chunk", compiled, kPrecompiledChunk, "precompiled"},
        {"binary chunk after a byte-order mark", "\xEF\xBB\xBF" + compiled, kPrecompiledChunk, "precompiled"},
        {"endless loop", "Ini = {}\nwhile true do end\n", kRuntimeError, "runs too long"},
        {"loop around a nested file that loops", "while true do dofile('loop.zarn') end\n", kRuntimeError,
         "runs too long"},
        {"half a gigabyte in one string", "Ini = { S = string.rep('x', 2^29) }\n", kOutOfMemory,
         "not enough memory"},
        {"a string doubled without end", "local s = 'x'\nfor i = 1, 40 do s = s .. s end\n", kOutOfMemory,
         "not enough memory"},
        {"a nested file doubling a string", "dofile('bomb.zarn')\n", kSucceeded, ""},
        // A nested file outside the roots is not found, like a missing one.
        {"dofile with an absolute path", "dofile('OUTSIDE')\n", kSucceeded, ""},
        {"dofile climbing out of its root", "dofile('../outside.zarn', 'client')\n", kSucceeded, ""},
        {"dofile through a root never set", "setdofileroot('nowhere')\ndofile(string.sub('OUTSIDE', 2))\n",
         kSucceeded, ""},
    };
    for (const bool playerFile : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (playerFile ? " in user.zarn" : " in user_default.zarn"));
            auto context = MakeContext();
            context->SetInstructionBudget(200'000);  // loops end sooner; nothing else comes near
            const std::string content = Replaced(Replaced(c.content, "MARKER", marker), "OUTSIDE", outside);
            std::string error;
            EXPECT_EQ(Load(*context, playerFile, content, &error), c.expected);
            if (!playerFile) {
                EXPECT_NE(error.find(c.message), std::string::npos) << error;
            }
            EXPECT_EQ(lua_gettop(context->Lua()), 0) << "a failed run leaves nothing on the stack";
            EXPECT_FALSE(fs::exists(marker));
            EXPECT_FALSE(context->Find("Escaped")->IsBoolean());
            fs::remove(marker);
        }
    }
}

TEST_F(HostileFiles, WhatSettingsFilesUseStillWorks)
{
    auto context = MakeContext();
    const std::string content =
        "Ini = { Windows = { Width = 1920 }, ['Not a name'] = [[long]], List = { 'a', 'b' } }\n"
        "dofile('part.zarn')\n"
        "Ini.Joined = table.concat(Ini.List, ',') .. string.format('%d', math.floor(2.5))\n"
        "Ini.Upper = ('abc'):upper()\n"
        "for key, value in pairs(Ini.Windows) do Ini.Seen = key .. '=' .. tostring(value) end\n"
        "print(type(Ini), #Ini.List, select('#', 1, 2), tonumber('7'), unpack({ 1 }))\n"
        "trace('ignored')\n";
    std::string error;
    ASSERT_EQ(Load(*context, false, content, &error), kSucceeded) << error;
    EXPECT_EQ(context->Find("Ini.Part")->GetString(), "ok") << "dofile within the root";
    EXPECT_EQ(context->Find("Ini.Joined")->GetString(), "a,b2");
    EXPECT_EQ(context->Find("Ini.Upper")->GetString(), "ABC");
    EXPECT_EQ(context->Find("Ini.Seen")->GetString(), "Width=1920");
    EXPECT_EQ(context->Find("Ini.Not a name")->GetString(), "long");

    // Far more values than any real file holds fit the default budget.
    std::string big = "Ini = { Big = {\n";
    for (int i = 0; i < 20000; ++i)
        big += "    Entry" + std::to_string(i) + " = { Value = " + std::to_string(i) + ", On = true, Name = 'n' },\n";
    big += "} }\n";
    ASSERT_EQ(Load(*context, true, big, &error), kSucceeded);
    EXPECT_EQ(context->Find("Ini.Big.Entry19999.Value")->GetInteger(), 19999);
}

TEST_F(HostileFiles, PathsDeeperThanTheLimitAreRefused)
{
    auto context = MakeContext();
    const auto pathOf = [](size_t segments) {
        std::string path = "Ini";
        for (size_t i = 1; i < segments; ++i)
            path += ".K" + std::to_string(i);
        return path;
    };
    // 45 segments used to write past the Lua stack.
    for (const size_t segments : {size_t{45}, KeyPath::kMaxSegments}) {
        SCOPED_TRACE(segments);
        EXPECT_TRUE(context->Find(pathOf(segments))->SetInteger(7));
        EXPECT_EQ(context->Find(pathOf(segments))->GetInteger(), 7);
    }
    for (const size_t segments : {KeyPath::kMaxSegments + 1, size_t{1000}}) {
        SCOPED_TRACE(segments);
        const auto node = context->Find(pathOf(segments));
        EXPECT_FALSE(node->SetInteger(7));
        EXPECT_FALSE(node->SetString("text"));
        EXPECT_EQ(node->Type(), kTypeNil);
        EXPECT_EQ(node->GetString(), "");
        EXPECT_EQ(node->ToText(), "");
    }
    EXPECT_TRUE(context->Find("Ini.After")->SetInteger(3));
    EXPECT_EQ(context->Find("Ini.After")->GetInteger(), 3);
    EXPECT_LE(lua_gettop(context->Lua()), 2) << "the refused paths left nothing behind";
}

// Settings files cannot set metatables any more, but a table that has one
// must still end a lookup, not the process.
TEST_F(HostileFiles, FailingMetamethodsEndTheLookupNotTheProcess)
{
    auto context = MakeContext();
    lua_State* L = context->Lua();
    const auto fail = [](lua_State* state) { return luaL_error(state, "metamethod failed"); };
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, fail);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, fail);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "Ini");

    EXPECT_EQ(context->Find("Ini.Windows.Width")->GetInteger(), 0);
    EXPECT_EQ(context->Find("Ini.Windows")->Type(), kTypeNil);
    EXPECT_FALSE(context->Find("Ini.Windows.Width")->SetInteger(1920)) << "creating Windows fails";
    EXPECT_FALSE(context->Find("Ini.Direct")->SetBoolean(true));
    EXPECT_TRUE(context->Find("Other.Value")->SetInteger(5));
    EXPECT_EQ(context->Find("Other.Value")->GetInteger(), 5);
    const std::string chunk = "Later = Other.Value + 1";
    EXPECT_EQ(context->RunBuffer(chunk.data(), chunk.size(), "later"), kSucceeded);
    EXPECT_EQ(context->Find("Later")->GetInteger(), 6);
}

// A file may use its memory up to the last byte and then call a built-in,
// which converts its arguments to text: a memory error there would jump over
// the built-in's C++ frames and leave its state behind.
TEST_F(HostileFiles, BuiltInsNeverMeetTheMemoryLimitOfAFile)
{
    auto context = MakeContext();
    lua_State* L = context->Lua();
    const State* before = &context->CurrentState();
    ASSERT_TRUE(lua_checkstack(L, 40));
    auto* heap = const_cast<ScriptHeap*>(context->Heap());
    lua_getglobal(L, "dofile");
    lua_pushnumber(L, 1.5f);
    heap->SetLuaLimit(heap->LuaBytes());  // what a run that used its memory leaves
    const int status = lua_pcall(L, 1, 0, 0);
    heap->SetLuaLimit(0);
    EXPECT_EQ(status, 0) << (status != 0 ? lua_tostring(L, -1) : "");
    EXPECT_EQ(&context->CurrentState(), before) << "the call's own state is gone again";
    lua_settop(L, 0);
}
