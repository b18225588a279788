#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "Token.h"
#include "json/Reader.h"

namespace json {

// Cuts a whole input into tokens, keeping the location of each.
class Scanner {
public:
    // Takes all of `in` at once.
    explicit Scanner(std::istream& in);

    // Throws Reader::ScanException.
    std::vector<Token> Scan();

private:
    bool AtEnd() const;
    char Peek() const;
    char Take();
    std::string Match(std::string_view literal);
    std::string ScanString();
    std::string ScanNumber();
    char Unescape(char escaped) const;

    const std::string m_Input;
    size_t m_nNext = 0;
    Reader::Location m_Location;
};

}  // namespace json
