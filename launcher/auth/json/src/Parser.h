#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Token.h"
#include "json/Array.h"
#include "json/Object.h"
#include "json/UnknownElement.h"

namespace json {

// Builds the document from the scanner's tokens.
class Parser {
public:
    explicit Parser(const std::vector<Token>& tokens) : m_Tokens(tokens) {}

    // The tokens must form exactly one object. Throws Reader::ParseException.
    void ParseDocument(Object& object);

private:
    // `depth` counts the containers around the one being parsed, itself included.
    void ParseObject(Object& object, unsigned depth);
    void ParseArray(Array& array, unsigned depth);
    UnknownElement ParseElement(unsigned depth);
    double ParseNumber(const Token& token) const;

    const Token& Next() const;
    bool NextIs(Token::Type type) const;
    const Token& Consume(Token::Type type);
    void CheckDepth(const Token& opening, unsigned depth) const;
    [[noreturn]] static void Fail(const std::string& message, const Token& token);

    const std::vector<Token>& m_Tokens;
    size_t m_nNext = 0;
};

}  // namespace json
