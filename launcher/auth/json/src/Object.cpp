/*
 * Member lookup and insertion for Object, which keeps members in insertion order in m_Members and
 * maps each name to its position there through m_Index. Every addition goes through Append, which
 * keeps the two in step. Const lookup of a missing name throws, while non-const lookup adds a Null
 * member at the end.
 */
#include "json/Object.h"

#include <utility>

#include "json/Exception.h"

namespace json {

const UnknownElement* Object::Find(const std::string& name) const
{
    const auto found = m_Index.find(name);
    // The index holds a position, not an element, so the element itself is read from m_Members.
    return found == m_Index.end() ? nullptr : &m_Members[found->second].element;
}

UnknownElement* Object::Find(const std::string& name)
{
    return const_cast<UnknownElement*>(static_cast<const Object&>(*this).Find(name));
}

const UnknownElement& Object::operator[](const std::string& name) const
{
    if (const UnknownElement* element = Find(name))
        return *element;
    throw Exception("Object member not found: " + name);
}

UnknownElement& Object::operator[](const std::string& name)
{
    if (UnknownElement* element = Find(name))
        return *element;
    return Append(name, Null());
}

void Object::Insert(const std::string& name, const UnknownElement& element)
{
    if (Find(name))
        throw Exception("Object member already exists: " + name);
    Append(name, element);
}

UnknownElement& Object::Append(const std::string& name, UnknownElement element)
{
    m_Members.push_back(Member{name, std::move(element)});
    try {
        m_Index.emplace(name, m_Members.size() - 1);
    } catch (...) {
        // A member the index does not know could later be added twice.
        m_Members.pop_back();
        throw;
    }
    return m_Members.back().element;
}

}  // namespace json
