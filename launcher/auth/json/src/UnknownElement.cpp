/*
 * Implements UnknownElement as a type-erased holder: Imp is the abstract interface, and Imp_T
 * holds one value of a given kind and forwards Clone and Accept to it. Casts go through the
 * visitor interface. CastTo sends a cast visitor through Accept, the held Imp_T calls the Visit
 * overload for its own kind, and the visitor keeps a pointer only when that kind matches ElementT,
 * so a mismatch leaves it null and throws Bad cast. An empty m_pImp, which only a move leaves
 * behind, is treated as Null by copying, by Accept and so by every cast.
 */
#include "json/UnknownElement.h"

#include <type_traits>
#include <utility>

#include "json/Array.h"
#include "json/Exception.h"
#include "json/Object.h"

namespace json {

class UnknownElement::Imp {
public:
    virtual ~Imp() = default;
    virtual std::unique_ptr<Imp> Clone() const = 0;
    virtual void Accept(Visitor& visitor) = 0;
    virtual void Accept(ConstVisitor& visitor) const = 0;
};

template <typename ElementT>
class UnknownElement::Imp_T : public UnknownElement::Imp {
public:
    explicit Imp_T(const ElementT& element) : m_Element(element) {}

    // Clone copies m_Element, so nested Objects and Arrays are copied with it and a copy does not
    // share state with its source.
    std::unique_ptr<Imp> Clone() const override { return std::make_unique<Imp_T>(m_Element); }
    void Accept(Visitor& visitor) override { visitor.Visit(m_Element); }
    void Accept(ConstVisitor& visitor) const override { visitor.Visit(m_Element); }

private:
    ElementT m_Element;
};

// Hands out the element when it is of kind ElementT, nothing otherwise.
template <typename ElementT>
class UnknownElement::CastVisitor_T : public Visitor {
public:
    void Visit(Object& object) override { Take(object); }
    void Visit(Array& array) override { Take(array); }
    void Visit(Number& number) override { Take(number); }
    void Visit(Boolean& boolean) override { Take(boolean); }
    void Visit(String& string) override { Take(string); }
    void Visit(Null& null) override { Take(null); }

    ElementT* m_pElement = nullptr;

private:
    template <typename KindT>
    void Take(KindT& element)
    {
        // if constexpr keeps the assignment out of instantiations where the kinds differ, where
        // the pointer types would not convert.
        if constexpr (std::is_same_v<KindT, ElementT>)
            m_pElement = &element;
    }
};

template <typename ElementT>
class UnknownElement::ConstCastVisitor_T : public ConstVisitor {
public:
    void Visit(const Object& object) override { Take(object); }
    void Visit(const Array& array) override { Take(array); }
    void Visit(const Number& number) override { Take(number); }
    void Visit(const Boolean& boolean) override { Take(boolean); }
    void Visit(const String& string) override { Take(string); }
    void Visit(const Null& null) override { Take(null); }

    const ElementT* m_pElement = nullptr;

private:
    template <typename KindT>
    void Take(const KindT& element)
    {
        if constexpr (std::is_same_v<KindT, ElementT>)
            m_pElement = &element;
    }
};

// Delegates so that a default element holds a real Null implementation rather than an empty
// pointer.
UnknownElement::UnknownElement() : UnknownElement(Null()) {}
UnknownElement::UnknownElement(const Object& object) : m_pImp(std::make_unique<Imp_T<Object>>(object)) {}
UnknownElement::UnknownElement(const Array& array) : m_pImp(std::make_unique<Imp_T<Array>>(array)) {}
UnknownElement::UnknownElement(const Number& number) : m_pImp(std::make_unique<Imp_T<Number>>(number)) {}
UnknownElement::UnknownElement(const Boolean& boolean) : m_pImp(std::make_unique<Imp_T<Boolean>>(boolean)) {}
UnknownElement::UnknownElement(const String& string) : m_pImp(std::make_unique<Imp_T<String>>(string)) {}
UnknownElement::UnknownElement(const Null& null) : m_pImp(std::make_unique<Imp_T<Null>>(null)) {}

UnknownElement::UnknownElement(const UnknownElement& other)
    : m_pImp(other.m_pImp ? other.m_pImp->Clone() : std::make_unique<Imp_T<Null>>(Null()))
{
}

UnknownElement::UnknownElement(UnknownElement&& other) noexcept : m_pImp(std::move(other.m_pImp)) {}

UnknownElement& UnknownElement::operator=(const UnknownElement& other)
{
    // Cloned before the old value goes, so `other` may live inside this element.
    if (this != &other)
        m_pImp = UnknownElement(other).m_pImp;
    return *this;
}

UnknownElement& UnknownElement::operator=(UnknownElement&& other) noexcept
{
    // Moving from an element nested inside this one works: the source's pointer is released before
    // the old value it lives in is destroyed.
    if (this != &other)
        m_pImp = std::move(other.m_pImp);
    return *this;
}

UnknownElement::~UnknownElement() = default;

void UnknownElement::Accept(Visitor& visitor)
{
    // The non-const Accept gives the visitor a mutable reference, so a moved-from element first
    // gets a real Null to hand out; after that it is an ordinary Null element.
    if (!m_pImp)
        m_pImp = std::make_unique<Imp_T<Null>>(Null());
    m_pImp->Accept(visitor);
}

void UnknownElement::Accept(ConstVisitor& visitor) const
{
    // The const version cannot store one, so it hands out a shared static Null, and const casts of
    // moved-from elements return a reference to it.
    static const Null kMovedFrom;
    if (m_pImp)
        m_pImp->Accept(visitor);
    else
        visitor.Visit(kMovedFrom);
}

template <typename ElementT>
ElementT& UnknownElement::CastTo()
{
    CastVisitor_T<ElementT> visitor;
    Accept(visitor);
    if (!visitor.m_pElement)
        throw Exception("Bad cast");
    return *visitor.m_pElement;
}

template <typename ElementT>
const ElementT& UnknownElement::CastTo() const
{
    ConstCastVisitor_T<ElementT> visitor;
    Accept(visitor);
    if (!visitor.m_pElement)
        throw Exception("Bad cast");
    return *visitor.m_pElement;
}

UnknownElement::operator const Object&() const { return CastTo<Object>(); }
UnknownElement::operator const Array&() const { return CastTo<Array>(); }
UnknownElement::operator const Number&() const { return CastTo<Number>(); }
UnknownElement::operator const Boolean&() const { return CastTo<Boolean>(); }
UnknownElement::operator const String&() const { return CastTo<String>(); }
UnknownElement::operator const Null&() const { return CastTo<Null>(); }

UnknownElement::operator Object&() { return CastTo<Object>(); }
UnknownElement::operator Array&() { return CastTo<Array>(); }
UnknownElement::operator Number&() { return CastTo<Number>(); }
UnknownElement::operator Boolean&() { return CastTo<Boolean>(); }
UnknownElement::operator String&() { return CastTo<String>(); }
UnknownElement::operator Null&() { return CastTo<Null>(); }

}  // namespace json
