#include "script/Context.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "foundation/Directories/StartUpInformation.h"
#include "foundation/Stream/FileContents.h"
#include "foundation/Stream/SafeSaveWriter.h"
#include "platform/FileSystem.h"
#include "script/Function.h"
#include "script/ScriptHeap.h"
#include "script/Variable.h"

namespace Mirev::Script {

using SmartPointer::SharedPtr;

namespace {

constexpr char kEscape = 27;  // the first byte of a precompiled chunk

// Real settings files take a few hundred kilobytes at most; a file that
// builds more (string.rep, doubling concatenations) is trying to exhaust the
// machine's memory.
constexpr size_t kRunMemory = 64 * 1024 * 1024;

// Settings files are data: they keep the table, string and math helpers and
// the plain functions of the base library. Nothing reaches files, processes,
// the loader (which runs bytecode unchecked), metatables or environments.
constexpr const char* kKeptGlobals[] = {
    "_G",     "_VERSION", "assert", "error", "ipairs", "next",   "pairs",  "rawequal", "rawget",
    "rawset", "select",   "tonumber", "tostring", "type", "unpack", "math", "string",   "table",
};

std::string SettingsDirectory()
{
    const auto* information = Directories::StartUpInformation::Current();
    return information ? information->Directory(Directories::StartUpInformation::kDataDirectory) : std::string();
}

int Panic(lua_State*)
{
    return 0;
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

void OpenSandbox(lua_State* L)
{
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);

    std::vector<std::string> removed;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        lua_pop(L, 1);
        const char* name = lua_tostring(L, -1);
        const auto kept = [name](const char* keep) { return std::strcmp(name, keep) == 0; };
        if (std::none_of(std::begin(kKeptGlobals), std::end(kKeptGlobals), kept))
            removed.emplace_back(name);
    }
    for (const std::string& name : removed) {
        lua_pushnil(L);
        lua_setglobal(L, name.c_str());
    }
    // It turns functions into bytecode.
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);
}

// A settings file that loops would hang the launcher at start-up. Fires once
// the budget is used up, then at every instruction, so that a loop around a
// nested file that runs too long ends too.
void StopLongRun(lua_State* L, lua_Debug*)
{
    lua_sethook(L, &StopLongRun, LUA_MASKCOUNT, 1);
    luaL_error(L, "runs too long for a settings file");
}

// A taken object is one nobody but the pool holds.
template <class T, class Make>
SharedPtr<T> TakeFrom(std::vector<SharedPtr<T>>& pool, size_t& cursor, Make&& make)
{
    for (size_t scanned = 0; scanned < pool.size(); ++scanned) {
        cursor = cursor + 1 < pool.size() ? cursor + 1 : 0;
        if (pool[cursor]->ReferenceCount() == 1)
            return pool[cursor];
    }
    pool.push_back(SharedPtr<T>(make()));
    cursor = pool.size() - 1;
    return pool.back();
}

}  // namespace

// The native functions every context defines.
class BuiltIns {
public:
    static void Define(Context& context)
    {
        Define(context, "print", new GeneralFunction(&context, [&context](State* state, int count) {
            return Print(context, state, count);
        }));
        Define(context, "trace", new GeneralFunction(&context, [](State*, int) { return 0; }));
        // Only files below a registered root; any other name fails as a
        // missing file does. ("dofile_absolute" is not offered at all.)
        Define(context, "dofile", new Function2(&context, [&context](State*, std::string file, std::string root) {
            const std::string& useRoot = root.empty() ? context.currentRoot_ : root;
            const auto relative = platform::SafeRelativePath(file);
            if (relative && context.HasRoot(useRoot))
                context.DoFile(*relative, useRoot);
            return 0;
        }));
        Define(context, "setdofileroot", new Function1(&context, [&context](State*, std::string root) {
            context.currentRoot_ = root;
            return 0;
        }));
    }

private:
    static void Define(Context& context, const char* name, Function* function)
    {
        SharedPtr<Function> keep(function);
        lua_State* L = context.Lua();
        function->Push(L);
        lua_setglobal(L, name);
    }

    static int Print(Context& context, State* state, int count)
    {
        if (!context.output_)
            return 0;
        lua_State* L = state->Lua();
        std::string line;
        for (int i = 1; i <= count; ++i) {
            const int type = lua_type(L, i);
            if (type == LUA_TSTRING || type == LUA_TNUMBER) {
                lua_pushvalue(L, i);
                size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                line.append(text, length);
                lua_pop(L, 1);
            }
            line += i < count ? '\t' : '\n';
        }
        context.output_(line);
        return 0;
    }
};

Context::Context() = default;

Context::~Context()
{
    Release();
}

void Context::Release()
{
    if (global_)
        global_->GetWalker().Reset();
    // Closing the state first spares every pooled Variable its own clean-up.
    global_.Reset();  // closes the Lua state, which still needs the heap
    nodes_.clear();
    variables_.clear();
    heap_.reset();
}

bool Context::Initialize(const ContextSetup& setup)
{
    Release();
    heapSize_ = setup.heapSize;
    heap_ = std::make_unique<ScriptHeap>(setup.heapSize);
    lua_State* L = lua_newstate(&ScriptHeap::LuaAllocate, heap_.get());
    if (!L) {
        heap_.reset();
        return false;
    }
    lua_atpanic(L, &Panic);
    OpenSandbox(L);
    global_ = SharedPtr<GlobalState>(new GlobalState(this, L));

    nodes_.reserve(static_cast<size_t>(std::max(0, setup.nodePoolSize)));
    for (int i = 0; i < setup.nodePoolSize; ++i)
        nodes_.push_back(SharedPtr<Node>(new Node));
    variables_.reserve(static_cast<size_t>(std::max(0, setup.variablePoolSize)));
    for (int i = 0; i < setup.variablePoolSize; ++i)
        variables_.push_back(SharedPtr<Variable>(new Variable(this)));

    lua_gc(L, LUA_GCSETPAUSE, 50);
    lua_gc(L, LUA_GCSETSTEPMUL, 1000);
    BuiltIns::Define(*this);
    return true;
}

void Context::SetRoot(const std::string&, const std::string&) {}

lua_State* Context::Lua() const
{
    return global_ ? global_->Lua() : nullptr;
}

State& Context::CurrentState()
{
    return global_->Current();
}

SharedPtr<Node> Context::TakeNode()
{
    return TakeFrom(nodes_, nodeCursor_, [] { return new Node; });
}

SharedPtr<Variable> Context::TakeVariable()
{
    return TakeFrom(variables_, variableCursor_, [this] { return new Variable(this); });
}

std::optional<std::string> Context::ReadPath(const std::string& path)
{
    auto contents = Stream::ReadFileContents(path);
    if (!contents)
        return std::nullopt;
    std::string& text = *contents;
    // Text mode: CR LF reaches the chunk as LF. A precompiled chunk is binary.
    if (!text.empty() && text.front() != kEscape) {
        size_t out = 0;
        for (size_t in = 0; in < text.size(); ++in) {
            if (text[in] == '\r' && in + 1 < text.size() && text[in + 1] == '\n')
                continue;
            text[out++] = text[in];
        }
        text.resize(out);
    }
    return contents;
}

ScriptResult Context::RunFile(const std::optional<std::string>& text, const std::string& chunkName, std::string* error)
{
    if (!text)
        return kCannotRead;
    return RunBuffer(text->data(), text->size(), chunkName, error);
}

ScriptResult Context::DoFile(const std::string& file, const std::string& root, std::string* error)
{
    if (!global_ || file.empty())
        return kInvalidCall;
    const auto text = ReadFile(file, root);
    if (!root.empty())
        currentRoot_ = root;
    return RunFile(text, file, error);
}

ScriptResult Context::DoFileAbsolute(const std::string& path, std::string* error)
{
    if (!global_ || path.empty())
        return kInvalidCall;
    return RunFile(ReadPath(path), path, error);
}

bool Context::DoSettingsFile(const std::string& fileName, ScriptResult* result)
{
    ScriptResult outcome = kInvalidCall;
    if (global_ && !fileName.empty()) {
        const std::string path = platform::JoinPath(SettingsDirectory(), fileName);
        outcome = RunFile(ReadPath(path), fileName, nullptr);
    }
    if (result)
        *result = outcome;
    return outcome == kSucceeded;
}

ScriptResult Context::RunBuffer(const char* buffer, size_t length, const std::string& chunkName, std::string* error)
{
    if (!global_ || !buffer)
        return kInvalidCall;
    lua_State* L = Lua();
    // Little room left in the heap: collect before the chunk allocates.
    if (static_cast<uint64_t>(heapSize_) * 20 / 100 >= heap_->LargestFreeBlock())
        lua_gc(L, LUA_GCCOLLECT, 0);
    CurrentState().GetWalker().Reset();

    if (length >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0) {
        buffer += 3;
        length -= 3;
    }
    if (length > 0 && buffer[0] == kEscape) {
        if (error)
            *error = chunkName + ": precompiled chunks are not loaded, only settings text";
        return kPrecompiledChunk;
    }
    // The budgets cover a file with every file it runs. Memory is limited
    // only while a file runs, inside its protected call: the launcher's own
    // lookups afterwards must never meet a memory error. A nested file runs
    // from "dofile", whose native code lifted the limit: it applies again.
    if (runDepth_++ == 0) {
        lua_sethook(L, &StopLongRun, LUA_MASKCOUNT, instructionBudget_);
        heap_->SetLuaLimit(heap_->LuaBytes() + kRunMemory);
    }
    const bool limitApplied = heap_->ApplyLuaLimit(true);
    const int top = lua_gettop(L);
    int status = luaL_loadbuffer(L, buffer, length, chunkName.c_str());
    if (status == 0)
        status = lua_pcall(L, 0, 0, 0);
    heap_->ApplyLuaLimit(limitApplied);
    if (--runDepth_ == 0) {
        lua_sethook(L, nullptr, 0, 0);
        heap_->SetLuaLimit(0);
    }
    if (status != 0) {
        if (error) {
            const char* message = lua_tostring(L, -1);
            *error = message ? message : "";
        }
        lua_settop(L, top);
        return ResultFromLuaStatus(status);
    }
    lua_settop(L, top);
    return kSucceeded;
}

bool Context::SaveTable(const std::string& fileName, const std::string& tableName)
{
    if (!global_ || fileName.empty())
        return false;
    const std::string text = Find(tableName)->ToText();
    // A missing table would empty the file; the old settings are worth more.
    if (text.empty())
        return false;
    const std::string directory = SettingsDirectory();
    if (!directory.empty())
        platform::CreateDirectories(directory);
    Stream::Win32::SafeSaveWriter writer(platform::JoinPath(directory, fileName));
    return writer.IsOpen() && writer.WriteAll(text.data(), text.size()) == Stream::kStreamDone;
}

}  // namespace Mirev::Script
