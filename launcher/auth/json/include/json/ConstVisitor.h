/*
 * Declares a read-only visitor with one pure Visit per element kind. The fuzzer's Walker receives
 * the overload matching an element through Accept.
 */
#pragma once

#include "json/Null.h"
#include "json/TrivialType.h"

namespace json {

class Array;
class Object;

// Visitor for elements that are only read.
class ConstVisitor {
public:
    virtual ~ConstVisitor() = default;

    virtual void Visit(const Object& object) = 0;
    virtual void Visit(const Array& array) = 0;
    virtual void Visit(const Number& number) = 0;
    virtual void Visit(const Boolean& boolean) = 0;
    virtual void Visit(const String& string) = 0;
    virtual void Visit(const Null& null) = 0;
};

}  // namespace json
