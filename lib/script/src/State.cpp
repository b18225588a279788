/*
 * Ties a Lua stack to a weakly held context, and hands out Nodes and result Variables after
 * checking that the context still exists. A Stack closes its lua_State only when it is marked as
 * the owner, as GlobalState marks it.
 */
#include "script/State.h"

extern "C" {
#include <lua.h>
}

#include "script/Context.h"
#include "script/Node.h"
#include "script/Variable.h"

namespace Mirev::Script {

using SmartPointer::SharedPtr;

Stack::~Stack()
{
    if (owned_ && lua_)
        lua_close(lua_);
}

State::State(Context* context, SharedPtr<Stack> stack)
    : stack_(std::move(stack)), walker_(stack_->Lua()), context_(context)
{
}

State::~State() = default;

SharedPtr<Node> State::Root()
{
    // An empty path resolves to the container itself, the globals table when no base is set.
    return Find({});
}

SharedPtr<Node> State::Find(const std::string& path)
{
    Context* context = context_.Get();
    if (!context || !context->IsInitialized()) {
        // An unbound node answers every question with "nothing".
        return SharedPtr<Node>(new Node);
    }
    SharedPtr<Node> node = context->TakeNode();
    node->Bind(context, path);
    return node;
}

void State::SetResultCount(size_t count)
{
    Context* context = context_.Get();
    if (!context)
        return;
    // Growing takes fresh variables from the context; shrinking drops the extra ones from the end.
    while (results_.size() < count)
        results_.push_back(context->TakeVariable());
    results_.resize(count);
}

Variable* State::Result(size_t index)
{
    return index < results_.size() ? results_[index].Get() : nullptr;
}

GlobalState::GlobalState(Context* context, lua_State* L) : State(context, SharedPtr<Stack>(new Stack(L, true))) {}

}  // namespace Mirev::Script
