#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/Memory/Allocatable.h"
#include "foundation/SmartPointer/ReferencedObject.h"
#include "foundation/SmartPointer/SharedObject.h"
#include "script/Walker.h"

struct lua_State;

namespace Mirev::Script {

class Context;
class Node;
class Variable;

// A Lua state pointer: owned (closed with this object) or borrowed for the
// duration of a native call.
class Stack : public SmartPointer::SharedObject, public Memory::Allocatable<Memory::kScript> {
public:
    Stack(lua_State* L, bool owned) : lua_(L), owned_(owned) {}
    ~Stack() override;
    lua_State* Lua() const { return lua_; }

private:
    lua_State* lua_;
    bool owned_;
};

// Access to one Lua stack: lookups by path, and the values a native function
// returns.
class State : public SmartPointer::SharedObject, public Memory::Allocatable<Memory::kScript> {
public:
    State(Context* context, SmartPointer::SharedPtr<Stack> stack);
    ~State() override;

    // The node of the empty path: the globals table.
    virtual SmartPointer::SharedPtr<Node> Root();
    virtual SmartPointer::SharedPtr<Node> Find(const std::string& path);

    lua_State* Lua() const { return stack_->Lua(); }
    Walker& GetWalker() { return walker_; }

    // Values a native function returns, in order.
    void SetResultCount(size_t count);
    Variable* Result(size_t index);
    size_t ResultCount() const { return results_.size(); }

private:
    SmartPointer::SharedPtr<Stack> stack_;
    Walker walker_;
    SmartPointer::WeakPtr<Context> context_;
    std::vector<SmartPointer::SharedPtr<Variable>> results_;
};

// The state over the context's own Lua state; it also tracks the states of
// native calls in progress, innermost last.
class GlobalState : public State {
public:
    GlobalState(Context* context, lua_State* L);

    State& Current() { return active_.empty() ? *this : *active_.back(); }
    void PushActive(State* state) { active_.push_back(state); }
    void PopActive() { active_.pop_back(); }

private:
    std::vector<State*> active_;
};

}  // namespace Mirev::Script
