#pragma once

#include "json/Null.h"
#include "json/TrivialType.h"

namespace json {

class Array;
class Object;

// Called back with the kind an UnknownElement holds (UnknownElement::Accept).
class Visitor {
public:
    virtual ~Visitor() = default;

    virtual void Visit(Object& object) = 0;
    virtual void Visit(Array& array) = 0;
    virtual void Visit(Number& number) = 0;
    virtual void Visit(Boolean& boolean) = 0;
    virtual void Visit(String& string) = 0;
    virtual void Visit(Null& null) = 0;
};

}  // namespace json
