#pragma once

#include <cstddef>
#include <string_view>

namespace Mirev::Crypt {

// Whether two hexadecimal digest texts name the same digest. We print upper
// case, but lists made with other tools often carry lower case, and a
// mismatch of letters alone must not fail a good file.
inline bool SameDigestText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

}  // namespace Mirev::Crypt
