#pragma once

#include "foundation/Memory/Allocatable.h"
#include "foundation/SmartPointer/ReferencedObject.h"
#include "foundation/SmartPointer/SharedObject.h"

struct lua_State;

namespace Mirev::Script {

class Context;

// Keeps one Lua value alive for native code: the value is stored in the
// globals table under a light-userdata key equal to this object's address.
class Variable : public SmartPointer::SharedObject, public Memory::Allocatable<Memory::kScript> {
public:
    explicit Variable(Context* context);
    ~Variable() override;

    // Pops the value on top of `L` into this variable.
    void StoreTop(lua_State* L);
    // Pushes the stored value (nil when nothing is stored or the context is gone).
    void Push(lua_State* L) const;
    void Clear();

private:
    SmartPointer::WeakPtr<Context> context_;
};

}  // namespace Mirev::Script
