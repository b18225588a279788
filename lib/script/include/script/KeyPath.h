#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Mirev::Script {

// A dotted path split into its segments ("Ini.Windows.Width" has three).
// There is no escape: a key containing "." cannot be addressed, and two dots
// in a row enclose an empty segment.
class KeyPath {
public:
    // The most segments a lookup walks: every one holds a slot of the Lua
    // stack, and the settings writer leaves tables deeper than this out anyway.
    static constexpr size_t kMaxSegments = 100;

    KeyPath() = default;
    explicit KeyPath(std::string_view dotted) { Assign(dotted); }

    void Assign(std::string_view dotted);
    void Clear() { segments_.clear(); }

    size_t Size() const { return segments_.size(); }
    bool Empty() const { return segments_.empty(); }
    bool TooDeep() const { return segments_.size() > kMaxSegments; }
    const std::string& operator[](size_t i) const { return segments_[i]; }
    void Append(const std::string& segment) { segments_.push_back(segment); }
    void Truncate(size_t size) { segments_.resize(size); }
    // The path without its last segment.
    KeyPath Parent() const;
    // Leading segments equal in both paths.
    size_t CommonPrefix(const KeyPath& other) const;
    std::string Joined() const;

    // A segment for an integer key, as the library packs it (0x18 and four
    // bytes, most significant first).
    static std::string PackedInteger(int32_t value);

private:
    std::vector<std::string> segments_;
};

}  // namespace Mirev::Script
