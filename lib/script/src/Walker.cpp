#include "script/Walker.h"

extern "C" {
#include <lua.h>
}

#include <cstdlib>

#include "script/Variable.h"

namespace Mirev::Script {

void Walker::PushKey(lua_State* L, const std::string& segment)
{
    if (segment.size() > 2 && segment.front() == '[' && segment.back() == ']') {
        const std::string number = segment.substr(1, segment.size() - 2);
        lua_pushnumber(L, static_cast<lua_Number>(std::strtod(number.c_str(), nullptr)));
    } else if (segment.size() == 5 && segment.front() == '\x18') {
        uint32_t bits = 0;
        for (int i = 1; i <= 4; ++i)
            bits = bits << 8 | static_cast<unsigned char>(segment[static_cast<size_t>(i)]);
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<int32_t>(bits)));
    } else {
        lua_pushlstring(L, segment.data(), segment.size());
    }
}

void Walker::Reset()
{
    if (baseTop_ >= 0 && lua_gettop(lua_) >= baseTop_)
        lua_settop(lua_, baseTop_);
    path_.Clear();
    base_ = nullptr;
    baseTop_ = -1;
}

void Walker::UseBase(const Variable* base)
{
    // Someone else moved the stack below what we pushed: start afresh.
    if (baseTop_ >= 0 && lua_gettop(lua_) != SegmentStart() - 1 + static_cast<int>(path_.Size()))
        Reset();
    if (baseTop_ >= 0 && base != base_)
        Reset();
    if (baseTop_ < 0) {
        baseTop_ = lua_gettop(lua_);
        base_ = base;
        if (base_)
            base_->Push(lua_);
    }
}

void Walker::PopTo(size_t depth)
{
    if (depth >= path_.Size())
        return;
    lua_settop(lua_, SegmentStart() - 1 + static_cast<int>(depth));
    path_.Truncate(depth);
}

int Walker::ContainerIndex() const
{
    if (!path_.Empty())
        return SegmentStart() + static_cast<int>(path_.Size()) - 1;
    return base_ ? baseTop_ + 1 : LUA_GLOBALSINDEX;
}

bool Walker::Descend(const KeyPath& path, bool create)
{
    for (size_t i = path_.Size(); i < path.Size(); ++i) {
        const int container = ContainerIndex();
        if (!lua_istable(lua_, container))
            return false;
        PushKey(lua_, path[i]);
        lua_gettable(lua_, container);
        if (create && !lua_istable(lua_, -1)) {
            lua_pop(lua_, 1);
            PushKey(lua_, path[i]);
            lua_newtable(lua_);
            lua_settable(lua_, container);
            PushKey(lua_, path[i]);
            lua_gettable(lua_, container);
        }
        path_.Append(path[i]);
    }
    return true;
}

bool Walker::Resolve(const KeyPath& path, const Variable* base, int* extra)
{
    UseBase(base);
    PopTo(path_.CommonPrefix(path));
    *extra = 0;
    if (!Descend(path, false))
        return false;
    if (path.Empty()) {
        lua_pushvalue(lua_, ContainerIndex());
        *extra = 1;
    }
    return true;
}

int Walker::ResolveParent(const KeyPath& path, const Variable* base)
{
    if (path.Empty())
        return 0;
    UseBase(base);
    const KeyPath parent = path.Parent();
    while (!path_.Empty() && !lua_istable(lua_, -1))
        PopTo(path_.Size() - 1);
    PopTo(path_.CommonPrefix(parent));
    if (!Descend(parent, true))
        return 0;
    const int container = ContainerIndex();
    return lua_istable(lua_, container) ? container : 0;
}

}  // namespace Mirev::Script
