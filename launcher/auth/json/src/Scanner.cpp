/*
 * Turns the whole input, copied into m_Input at construction, into tokens before any parsing
 * happens. Peek reads the character at m_nNext, and Take steps past it while updating m_Location's
 * line, column and offset; the other readers work through these two. A token's kind is chosen by
 * its first character, and a character that starts no token throws ScanException at the current
 * location.
 */
#include "Scanner.h"

#include <cctype>
#include <iterator>

namespace json {
namespace {

// Tokens recognised by their first character and read as a fixed text.
struct Literal {
    char first;
    Token::Type type;
    std::string_view text;
};

constexpr Literal kLiterals[] = {
    {'{', Token::Type::ObjectBegin, "{"},
    {'}', Token::Type::ObjectEnd, "}"},
    {'[', Token::Type::ArrayBegin, "["},
    {']', Token::Type::ArrayEnd, "]"},
    {',', Token::Type::NextElement, ","},
    {':', Token::Type::MemberAssign, ":"},
    {'t', Token::Type::BooleanLiteral, "true"},
    {'f', Token::Type::BooleanLiteral, "false"},
    {'n', Token::Type::NullLiteral, "null"},
};

// The number's value is read later; here it is only cut out.
constexpr std::string_view kNumberCharacters = "0123456789.eE-+";

}  // namespace

Scanner::Scanner(std::istream& in) : m_Input(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) {}

std::vector<Token> Scanner::Scan()
{
    std::vector<Token> tokens;
    for (;;) {
        // isspace needs an unsigned char value; a byte above 127 passed as a negative char would
        // be undefined.
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(Peek())))
            Take();
        if (AtEnd())
            return tokens;

        Token token;
        token.begin = m_Location;
        const char first = Peek();
        const Literal* literal = nullptr;
        for (const Literal& candidate : kLiterals) {
            if (candidate.first == first)
                literal = &candidate;
        }
        if (literal) {
            token.type = literal->type;
            // Match checks the full text, so tru or nul1 throws at the first missing or wrong
            // character.
            token.text = Match(literal->text);
        } else if (first == '"') {
            token.type = Token::Type::QuotedString;
            token.text = ScanString();
        } else if (first == '-' || (first >= '0' && first <= '9')) {
            token.type = Token::Type::NumberText;
            token.text = ScanNumber();
        } else {
            throw Reader::ScanException("Unexpected character in stream: " + std::string(1, first), m_Location);
        }
        token.end = m_Location;
        tokens.push_back(std::move(token));
    }
}

bool Scanner::AtEnd() const
{
    return m_nNext == m_Input.size();
}

char Scanner::Peek() const
{
    return m_Input[m_nNext];
}

char Scanner::Take()
{
    const char taken = m_Input[m_nNext++];
    // A line feed starts a new line at column 0, while a carriage return counts as an ordinary
    // column.
    ++m_Location.m_nDocOffset;
    if (taken == '\n') {
        ++m_Location.m_nLine;
        m_Location.m_nLineOffset = 0;
    } else {
        ++m_Location.m_nLineOffset;
    }
    return taken;
}

std::string Scanner::Match(std::string_view literal)
{
    for (const char expected : literal) {
        // The location in the exception is just after the mismatched character, or the end of
        // input if the input ran out.
        if (AtEnd() || Take() != expected)
            throw Reader::ScanException("Expected string: " + std::string(literal), m_Location);
    }
    return std::string(literal);
}

std::string Scanner::ScanString()
{
    Match("\"");
    std::string text;
    // Stops at the first unescaped quote; an escaped quote is taken together with its backslash
    // below and never reaches this test.
    while (!AtEnd() && Peek() != '"') {
        const char taken = Take();
        // A backslash at the very end stays; the missing quote is reported next.
        if (taken == '\\' && !AtEnd())
            text.push_back(Unescape(Take()));
        else
            text.push_back(taken);
    }
    Match("\"");
    return text;
}

std::string Scanner::ScanNumber()
{
    std::string text;
    // Only the characters are collected here; whether they form a number, as 1- does not, is
    // decided by Parser::ParseNumber.
    while (!AtEnd() && kNumberCharacters.find(Peek()) != std::string_view::npos)
        text.push_back(Take());
    return text;
}

char Scanner::Unescape(char escaped) const
{
    switch (escaped) {
    case '"':
    case '/':
    case '\\':
        return escaped;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        throw Reader::ScanException("Unrecognized escape sequence found in string: \\" + std::string(1, escaped),
                                    m_Location);
    }
}

}  // namespace json
