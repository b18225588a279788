// The authentication service's answers come from the network: any bytes must
// either read as a document or end in json::Exception, without a crash, an
// overread or a runaway recursion, and a document read must hold together.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <type_traits>

#include "json/Array.h"
#include "json/ConstVisitor.h"
#include "json/Reader.h"

namespace {

// Walks the tree and checks that every element casts to the kind it reports
// and to no other, and that lookups agree with iteration.
class Walker : public json::ConstVisitor {
public:
    void Walk(const json::UnknownElement& element)
    {
        m_pCurrent = &element;
        element.Accept(*this);
    }

    void Visit(const json::Object& object) override
    {
        Check(object);
        size_t count = 0;
        for (const json::Object::Member& member : object) {
            if (object.Find(member.name) != &member.element || &object[member.name] != &member.element)
                std::abort();
            Walk(member.element);
            ++count;
        }
        if (count != object.Size())
            std::abort();
    }
    void Visit(const json::Array& array) override
    {
        Check(array);
        for (size_t i = 0; i < array.Size(); ++i)
            Walk(array[i]);
    }
    void Visit(const json::Number& number) override
    {
        // Out-of-range numbers are refused, so nothing infinite or NaN gets in.
        if (!std::isfinite(number.Value()))
            std::abort();
        Check(number);
    }
    void Visit(const json::Boolean& boolean) override { Check(boolean); }
    void Visit(const json::String& string) override { Check(string); }
    void Visit(const json::Null& null) override { Check(null); }

private:
    template <typename KindT>
    void Check(const KindT& element) const
    {
        if (&static_cast<const KindT&>(*m_pCurrent) != &element)
            std::abort();
        try {
            if constexpr (std::is_same_v<KindT, json::Null>)
                static_cast<void>(static_cast<const json::Number&>(*m_pCurrent));
            else
                static_cast<void>(static_cast<const json::Null&>(*m_pCurrent));
            std::abort();
        } catch (const json::Exception&) {
        }
    }

    const json::UnknownElement* m_pCurrent = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    json::Object document;
    try {
        json::Reader::Read(document, in);
    } catch (const json::Exception&) {
        return 0;
    }
    // Walked through a copy, so deep copies are exercised too.
    const json::UnknownElement root = document;
    Walker().Walk(root);
    return 0;
}
