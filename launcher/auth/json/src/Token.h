#pragma once

#include <string>

#include "json/Reader.h"

namespace json {

// One piece of the input as the scanner cut it.
struct Token {
    enum class Type {
        ObjectBegin,
        ObjectEnd,
        ArrayBegin,
        ArrayEnd,
        NextElement,
        MemberAssign,
        QuotedString,
        NumberText,
        BooleanLiteral,
        NullLiteral,
    };

    Type type = Type::NullLiteral;
    std::string text;  // the literal, the number's characters or the string's bytes without quotes
    Reader::Location begin;  // before the first character
    Reader::Location end;    // after the last
};

}  // namespace json
