#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "json/UnknownElement.h"

namespace json {

// Named members in the order they were added; names are unique. References to
// members stay valid until the next member is added.
class Object {
public:
    struct Member {
        std::string name;
        UnknownElement element;
    };
    using const_iterator = std::vector<Member>::const_iterator;

    const_iterator begin() const { return m_Members.begin(); }
    const_iterator end() const { return m_Members.end(); }
    size_t Size() const { return m_Members.size(); }
    bool Empty() const { return m_Members.empty(); }

    // The member's element, or null when there is none of that name.
    const UnknownElement* Find(const std::string& name) const;
    UnknownElement* Find(const std::string& name);

    // Throws Exception "Object member not found: NAME".
    const UnknownElement& operator[](const std::string& name) const;
    // Adds a Null member first when there is none of that name.
    UnknownElement& operator[](const std::string& name);

    // Throws Exception "Object member already exists: NAME".
    void Insert(const std::string& name, const UnknownElement& element);

private:
    UnknownElement& Append(const std::string& name, UnknownElement element);

    std::vector<Member> m_Members;
    // Name to position in m_Members, so large objects do not make every lookup a scan.
    std::unordered_map<std::string, size_t> m_Index;
};

}  // namespace json
