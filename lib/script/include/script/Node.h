#pragma once

#include <cstdint>
#include <string>

#include "foundation/Memory/Allocatable.h"
#include "foundation/SmartPointer/ReferencedObject.h"
#include "foundation/SmartPointer/SharedObject.h"
#include "script/KeyPath.h"

namespace Mirev::Script {

class Context;
class Function;
class Variable;

// Lua value types as nodes report them.
enum LuaType : int {
    kTypeNil = 0, kTypeBoolean, kTypeLightUserdata, kTypeNumber, kTypeString, kTypeTable, kTypeFunction,
    kTypeUserdata, kTypeThread
};

// A handle on the value a dotted path addresses in a context, resolved again
// on every operation. Once its context is gone every operation returns its
// "nothing" value. Single-threaded, like the context.
class Node : public SmartPointer::SharedObject, public Memory::Allocatable<Memory::kScript> {
public:
    Node() = default;

    void Bind(Context* context, const std::string& path, const Variable* base = nullptr);
    const KeyPath& Path() const { return path_; }

    int Type();
    bool IsBoolean() { return Type() == kTypeBoolean; }
    bool IsNumber() { return Type() == kTypeNumber; }
    bool IsString() { return Type() == kTypeString; }
    bool IsTable() { return Type() == kTypeTable; }

    // Numbers by Lua's rules (numeric strings convert), truncated toward zero.
    int GetInteger();
    float GetNumber();
    // False for nil and false, true for every other value.
    bool GetBoolean();
    // Strings as they are, numbers as Lua writes them, else empty.
    std::string GetString();

    bool SetInteger(int value);
    bool SetNumber(float value);
    bool SetString(const char* text);
    bool SetString(const std::string& text) { return SetString(text.c_str()); }
    bool SetBoolean(bool value);
    bool SetNil();
    bool SetFunction(Function* function);

    // The settings text of the value with the whole path as its key.
    std::string ToText();

private:
    KeyPath path_;
    SmartPointer::WeakPtr<Context> context_;
    const Variable* base_ = nullptr;
};

}  // namespace Mirev::Script
