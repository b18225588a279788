/*
 * Parses the scanner's token vector into an Object tree by recursive descent. m_nNext is the
 * single cursor: Next and NextIs look at the token under it, and Consume checks its type and steps
 * past it. Failures throw Reader::ParseException with the offending token's begin and end, or with
 * default locations when there are no tokens at all. ParseDocument is the entry point; it requires
 * one object with nothing after it.
 */
#include "Parser.h"

#include <locale>
#include <sstream>
#include <utility>

#include "json/Reader.h"

namespace json {

void Parser::ParseDocument(Object& object)
{
    ParseObject(object, 1);
    if (m_nNext < m_Tokens.size())
        Fail("Expected End of token stream; found " + Next().text, Next());
}

void Parser::ParseObject(Object& object, unsigned depth)
{
    // Depth is checked after the opening token is taken, so the error points at that token. With
    // the top object at depth 1, a container nested kMaxNestingDepth levels inside it fails.
    CheckDepth(Consume(Token::Type::ObjectBegin), depth);
    if (!NextIs(Token::Type::ObjectEnd)) {
        for (;;) {
            const Token& name = Consume(Token::Type::QuotedString);
            Consume(Token::Type::MemberAssign);
            UnknownElement element = ParseElement(depth);
            // Checked after the value is parsed, so a duplicate is reported at the second name
            // token.
            if (object.Find(name.text))
                Fail("Duplicate object member token: " + name.text, name);
            // The name is new, so indexing appends a Null member that the move then replaces.
            object[name.text] = std::move(element);
            if (!NextIs(Token::Type::NextElement))
                break;
            Consume(Token::Type::NextElement);
        }
    }
    Consume(Token::Type::ObjectEnd);
}

void Parser::ParseArray(Array& array, unsigned depth)
{
    CheckDepth(Consume(Token::Type::ArrayBegin), depth);
    if (!NextIs(Token::Type::ArrayEnd)) {
        for (;;) {
            array.Insert(ParseElement(depth));
            if (!NextIs(Token::Type::NextElement))
                break;
            Consume(Token::Type::NextElement);
        }
    }
    Consume(Token::Type::ArrayEnd);
}

UnknownElement Parser::ParseElement(unsigned depth)
{
    const Token& token = Next();
    switch (token.type) {
    case Token::Type::ObjectBegin: {
        // Filled in place: containers are not copied on the way up.
        UnknownElement element = Object();
        ParseObject(static_cast<Object&>(element), depth + 1);
        return element;
    }
    case Token::Type::ArrayBegin: {
        UnknownElement element = Array();
        ParseArray(static_cast<Array&>(element), depth + 1);
        return element;
    }
    case Token::Type::QuotedString:
        // Consume cannot fail here; it only steps past the token already inspected.
        return String(Consume(token.type).text);
    case Token::Type::NumberText:
        return Number(ParseNumber(Consume(token.type)));
    case Token::Type::BooleanLiteral:
        return Boolean(Consume(token.type).text == "true");
    case Token::Type::NullLiteral:
        Consume(token.type);
        return Null();
    default:
        Fail("Unexpected token: " + token.text, token);
    }
}

double Parser::ParseNumber(const Token& token) const
{
    std::istringstream in(token.text);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // Success needs the whole text used. For 1.2.3 the read stops at the second dot without
    // reaching eof, and 1e999 fails outright as out of range.
    if (!in.fail() && in.eof())
        return value;
    // A failed read used no character at all; otherwise it stopped at the one reported.
    const char unused = in.fail() ? token.text.front() : std::istream::traits_type::to_char_type(in.peek());
    Fail("Unexpected character in NUMBER token: " + std::string(1, unused), token);
}

const Token& Parser::Next() const
{
    if (m_nNext < m_Tokens.size())
        return m_Tokens[m_nNext];
    if (m_Tokens.empty())
        throw Reader::ParseException("Unexpected end of token stream", Reader::Location(), Reader::Location());
    // At the end of input the last token's location is reported; for example, after {"a":1 it is
    // the 1 at offsets 5 to 6.
    Fail("Unexpected end of token stream", m_Tokens.back());
}

bool Parser::NextIs(Token::Type type) const
{
    return m_nNext < m_Tokens.size() && m_Tokens[m_nNext].type == type;
}

const Token& Parser::Consume(Token::Type type)
{
    const Token& token = Next();
    if (token.type != type)
        Fail("Unexpected token: " + token.text, token);
    ++m_nNext;
    return token;
}

void Parser::CheckDepth(const Token& opening, unsigned depth) const
{
    if (depth > Reader::kMaxNestingDepth)
        Fail("Nesting too deep", opening);
}

void Parser::Fail(const std::string& message, const Token& token)
{
    throw Reader::ParseException(message, token.begin, token.end);
}

}  // namespace json
