#pragma once

#include <cstddef>
#include <vector>

#include "json/UnknownElement.h"

namespace json {

// Elements in order. References to elements stay valid until the next one is added.
class Array {
public:
    using iterator = std::vector<UnknownElement>::iterator;
    using const_iterator = std::vector<UnknownElement>::const_iterator;

    iterator begin() { return m_Elements.begin(); }
    iterator end() { return m_Elements.end(); }
    const_iterator begin() const { return m_Elements.begin(); }
    const_iterator end() const { return m_Elements.end(); }
    size_t Size() const { return m_Elements.size(); }
    bool Empty() const { return m_Elements.empty(); }

    // Throws Exception "Array index out of range: INDEX".
    const UnknownElement& operator[](size_t index) const;
    UnknownElement& operator[](size_t index);

    // Appends.
    void Insert(UnknownElement element);

private:
    std::vector<UnknownElement> m_Elements;
};

}  // namespace json
