#pragma once

#include <functional>

#include "script/KeyPath.h"

struct lua_State;

namespace Mirev::Script {

class Variable;

// Resolves paths on one Lua stack. It keeps the values of the last lookup
// pushed, so the next lookup pays only for the segments that differ.
// Single-threaded; nothing else may change the stack between lookups.
class Walker {
public:
    explicit Walker(lua_State* L) : lua_(L) {}

    // Pops everything this walker pushed.
    void Reset();

    // Leaves the value of `path` (below `base` when given) on top of the
    // stack; false when an intermediate value is not a table, the path is
    // deeper than KeyPath::kMaxSegments, or indexing raised a Lua error. `extra` tells
    // how many values the caller pops after reading (1 for the empty path,
    // whose value is the starting table itself).
    bool Resolve(const KeyPath& path, const Variable* base, int* extra);
    // The stack index of the table that must hold the last segment of
    // `path`, creating (or replacing non-table values by) tables on the way:
    // the globals table (or the base's value) for a one-segment path. 0 when
    // there is none.
    int ResolveParent(const KeyPath& path, const Variable* base);

    // Pushes one value; it may allocate, so it runs under a protected call.
    using Pusher = std::function<void(lua_State*)>;
    // Stores the value `push` makes at `path`, creating tables on the way as
    // ResolveParent does. False when the path is empty or too deep, or when
    // indexing or allocating raised a Lua error (nothing is left pushed).
    bool Assign(const KeyPath& path, const Variable* base, const Pusher& push);

    // Pushes the Lua key a segment stands for.
    static void PushKey(lua_State* L, const std::string& segment);

    lua_State* Lua() const { return lua_; }

private:
    void UseBase(const Variable* base);
    void PopTo(size_t depth);
    int SegmentStart() const { return baseTop_ + 1 + (base_ ? 1 : 0); }
    int ContainerIndex() const;
    bool Descend(const KeyPath& path, bool create);

    lua_State* lua_;
    KeyPath path_;          // segments whose values are pushed
    int baseTop_ = -1;      // stack top when the walker began pushing, -1 when idle
    const Variable* base_ = nullptr;
};

}  // namespace Mirev::Script
