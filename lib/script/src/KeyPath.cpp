/*
 * Holds a path as a list of segments split at dots. It also gives the parent path, the length of
 * the leading part two paths share, and the dotted text back. An integer key can be packed into
 * one five-byte segment.
 */
#include "script/KeyPath.h"

namespace Mirev::Script {

void KeyPath::Assign(std::string_view dotted)
{
    // Splitting keeps empty pieces: "a..b" gives "a", "", "b", while an empty string gives no
    // segments at all.
    segments_.clear();
    if (dotted.empty())
        return;
    size_t start = 0;
    for (;;) {
        const size_t dot = dotted.find('.', start);
        segments_.emplace_back(dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return;
        start = dot + 1;
    }
}

KeyPath KeyPath::Parent() const
{
    KeyPath parent = *this;
    if (!parent.segments_.empty())
        parent.segments_.pop_back();
    return parent;
}

size_t KeyPath::CommonPrefix(const KeyPath& other) const
{
    size_t n = 0;
    while (n < segments_.size() && n < other.segments_.size() && segments_[n] == other.segments_[n])
        ++n;
    return n;
}

std::string KeyPath::Joined() const
{
    std::string joined;
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (i > 0)
            joined += '.';
        joined += segments_[i];
    }
    return joined;
}

std::string KeyPath::PackedInteger(int32_t value)
{
    // The segment is a marker byte followed by the value's two's complement, most significant byte
    // first, the layout Walker::PushKey reads back; -1 gives the marker and four 0xFF bytes.
    const auto bits = static_cast<uint32_t>(value);
    std::string segment(1, '\x18');
    for (int shift = 24; shift >= 0; shift -= 8)
        segment += static_cast<char>((bits >> shift) & 0xFF);
    return segment;
}

}  // namespace Mirev::Script
