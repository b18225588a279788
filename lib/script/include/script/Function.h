#pragma once

#include <string>

#include "foundation/Algorithm/Function.h"
#include "foundation/Memory/Allocatable.h"
#include "foundation/SmartPointer/ReferencedObject.h"
#include "foundation/SmartPointer/SharedObject.h"

struct lua_State;

namespace Mirev::Script {

class Context;
class State;

// A native function a script can call. It is bound as a C closure whose one
// upvalue holds a counted reference to this object; the reference goes when
// Lua collects the closure. Calls after the context is gone do nothing.
class Function : public SmartPointer::SharedObject, public Memory::Allocatable<Memory::kScript> {
public:
    explicit Function(Context* context) : context_(context) {}

    // Pushes the closure that calls this function.
    void Push(lua_State* L);

protected:
    // Runs the call on `state` (a State over the running Lua stack); returns
    // the number of values to return.
    virtual int Call(State& state, int argumentCount) = 0;

private:
    static int Trampoline(lua_State* L);
    static int Collect(lua_State* L);

    SmartPointer::WeakPtr<Context> context_;
};

// Any arguments; returns the values the callee leaves in the state's results.
class GeneralFunction : public Function {
public:
    using Callee = Algorithm::FxnHolder2<int, State*, int>;
    GeneralFunction(Context* context, Callee callee) : Function(context), callee_(std::move(callee)) {}

protected:
    int Call(State& state, int argumentCount) override;

private:
    Callee callee_;
};

// One string argument (converted by Lua's rules; a default when missing).
class Function1 : public Function {
public:
    using Callee = Algorithm::FxnHolder2<int, State*, std::string>;
    Function1(Context* context, Callee callee, std::string fallback = {})
        : Function(context), callee_(std::move(callee)), fallback_(std::move(fallback))
    {
    }

protected:
    int Call(State& state, int argumentCount) override;

private:
    Callee callee_;
    std::string fallback_;
};

// Two string arguments, each with its default.
class Function2 : public Function {
public:
    using Callee = Algorithm::FxnHolder3<int, State*, std::string, std::string>;
    Function2(Context* context, Callee callee, std::string fallback1 = {}, std::string fallback2 = {})
        : Function(context), callee_(std::move(callee)), fallback1_(std::move(fallback1)),
          fallback2_(std::move(fallback2))
    {
    }

protected:
    int Call(State& state, int argumentCount) override;

private:
    Callee callee_;
    std::string fallback1_, fallback2_;
};

}  // namespace Mirev::Script
