#pragma once

#include <memory>

#include "json/ConstVisitor.h"
#include "json/Null.h"
#include "json/TrivialType.h"
#include "json/Visitor.h"

namespace json {

class Array;
class Object;

// Any one element of a document. The value sits behind a polymorphic
// implementation, so an Object can hold UnknownElements that hold Objects;
// copies are deep. Casting to the kind held gives the value itself, casting to
// another kind throws Exception "Bad cast". A default element is Null, and so
// is one that has been moved from.
class UnknownElement {
public:
    UnknownElement();
    UnknownElement(const Object& object);
    UnknownElement(const Array& array);
    UnknownElement(const Number& number);
    UnknownElement(const Boolean& boolean);
    UnknownElement(const String& string);
    UnknownElement(const Null& null);

    UnknownElement(const UnknownElement& other);
    UnknownElement(UnknownElement&& other) noexcept;
    UnknownElement& operator=(const UnknownElement& other);
    UnknownElement& operator=(UnknownElement&& other) noexcept;
    ~UnknownElement();

    operator const Object&() const;
    operator const Array&() const;
    operator const Number&() const;
    operator const Boolean&() const;
    operator const String&() const;
    operator const Null&() const;

    operator Object&();
    operator Array&();
    operator Number&();
    operator Boolean&();
    operator String&();
    operator Null&();

    void Accept(Visitor& visitor);
    void Accept(ConstVisitor& visitor) const;

private:
    class Imp;
    template <typename ElementT>
    class Imp_T;
    template <typename ElementT>
    class CastVisitor_T;
    template <typename ElementT>
    class ConstCastVisitor_T;

    template <typename ElementT>
    ElementT& CastTo();
    template <typename ElementT>
    const ElementT& CastTo() const;

    std::unique_ptr<Imp> m_pImp;  // empty only after a move
};

}  // namespace json
