/*
 * Bounds-checked indexing and appending for an Array of elements.
 */
#include "json/Array.h"

#include <string>
#include <utility>

#include "json/Exception.h"

namespace json {

const UnknownElement& Array::operator[](size_t index) const
{
    // Index 3 of 3 elements fails here, because valid indexes run from 0 to size minus 1.
    if (index >= m_Elements.size())
        throw Exception("Array index out of range: " + std::to_string(index));
    return m_Elements[index];
}

UnknownElement& Array::operator[](size_t index)
{
    return const_cast<UnknownElement&>(static_cast<const Array&>(*this)[index]);
}

void Array::Insert(UnknownElement element)
{
    m_Elements.push_back(std::move(element));
}

}  // namespace json
