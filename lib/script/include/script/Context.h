#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Algorithm/Function.h"
#include "foundation/Memory/Allocatable.h"
#include "foundation/SmartPointer/ReferencedObject.h"
#include "foundation/SmartPointer/SharedObject.h"
#include "script/ContextSetup.h"
#include "script/Node.h"
#include "script/ScriptResult.h"
#include "script/State.h"

struct lua_State;

namespace Mirev::Script {

class ScriptHeap;
class Variable;

// One Lua state with its own heap, named root directories for file names, and
// the native functions settings scripts may call ("print", "trace", "dofile",
// "setdofileroot"). Scripts run in a sandbox: settings files are data, so they
// get no io, os, loader, metatables or bytecode, and "dofile" reaches only
// files below a registered root. Used by one thread at a time.
class Context : public SmartPointer::SharedObject,
                public SmartPointer::ReferencedObject,
                public Memory::Allocatable<Memory::kScript> {
public:
    using Output = Algorithm::FxnHolder1<int, std::string>;

    ~Context() override;

    virtual bool Initialize(const ContextSetup& setup);
    virtual void SetRoot(const std::string& name, const std::string& directory);
    virtual bool HasRoot(const std::string&) const { return false; }
    // A new context with the same roots and current root.
    virtual SmartPointer::SharedPtr<Context> Duplicate(const ContextSetup& setup) const = 0;

    // The callers name the files; what runs is sandboxed. A file or buffer
    // that starts with ESC (a precompiled chunk) is refused with
    // kPrecompiledChunk, and one that runs past the instruction budget ends
    // with kRuntimeError.
    // Runs `file` below the named root (unchanged without one), which then
    // becomes the current root. The Lua message of a failure goes to `error`.
    ScriptResult DoFile(const std::string& file, const std::string& root, std::string* error = nullptr);
    ScriptResult DoFileAbsolute(const std::string& path, std::string* error = nullptr);
    // Runs a file of the settings directory; true on success.
    bool DoSettingsFile(const std::string& fileName, ScriptResult* result = nullptr);
    ScriptResult RunBuffer(const char* buffer, size_t length, const std::string& chunkName,
                           std::string* error = nullptr);

    State& CurrentState();
    SmartPointer::SharedPtr<Node> Find(const std::string& path) { return CurrentState().Find(path); }

    // Writes the global table `tableName` as settings text to `fileName` in the
    // settings directory, replacing the old file only once the new one is whole.
    bool SaveTable(const std::string& fileName, const std::string& tableName);

    const std::string& CurrentRoot() const { return currentRoot_; }
    void SetCurrentRoot(const std::string& root) { currentRoot_ = root; }
    // Lua instructions a run may take, with the files it runs (10 million;
    // real settings files need a few per value).
    void SetInstructionBudget(int instructions) { instructionBudget_ = instructions; }
    // Where "print" writes; nothing is written without one.
    void SetOutput(Output output) { output_ = std::move(output); }

    lua_State* Lua() const;
    bool IsInitialized() const { return static_cast<bool>(global_); }
    // A native call in progress makes its own state the current one.
    void PushActiveState(State* state) { global_->PushActive(state); }
    void PopActiveState() { global_->PopActive(); }
    const ScriptHeap* Heap() const { return heap_.get(); }

    // Pools of the value-path layer.
    SmartPointer::SharedPtr<Node> TakeNode();
    SmartPointer::SharedPtr<Variable> TakeVariable();
    size_t NodePoolSize() const { return nodes_.size(); }

protected:
    Context();
    // The whole file, line ends as the chunk should see them; nothing when it
    // cannot be read.
    virtual std::optional<std::string> ReadFile(const std::string& file, const std::string& root) = 0;
    static std::optional<std::string> ReadPath(const std::string& path);

private:
    friend class BuiltIns;
    void Release();
    ScriptResult RunFile(const std::optional<std::string>& text, const std::string& chunkName, std::string* error);

    std::unique_ptr<ScriptHeap> heap_;
    SmartPointer::SharedPtr<GlobalState> global_;
    std::vector<SmartPointer::SharedPtr<Node>> nodes_;
    std::vector<SmartPointer::SharedPtr<Variable>> variables_;
    size_t nodeCursor_ = 0;
    size_t variableCursor_ = 0;
    size_t heapSize_ = 0;
    int runDepth_ = 0;  // nested runs of "dofile" share one instruction budget
    int instructionBudget_ = 10'000'000;
    std::string currentRoot_;
    Output output_;
};

}  // namespace Mirev::Script
