#pragma once

#include <istream>
#include <string>

#include "json/Exception.h"
#include "json/Object.h"

namespace json {

// Reads a document whose top level is an object. The whole input is first cut
// into tokens (ScanException on a character that starts none), then the tokens
// are parsed (ParseException on one that does not fit).
class Reader {
public:
    // A place in the input, every part counted from 0: the offset counts every
    // byte taken, the line every line feed, the column the bytes since the last one.
    struct Location {
        unsigned m_nLine = 0;
        unsigned m_nLineOffset = 0;
        unsigned m_nDocOffset = 0;
    };

    class ScanException : public Exception {
    public:
        ScanException(const std::string& message, const Location& location)
            : Exception(message), m_locError(location)
        {
        }
        Location m_locError;
    };

    class ParseException : public Exception {
    public:
        ParseException(const std::string& message, const Location& tokenBegin, const Location& tokenEnd)
            : Exception(message), m_locTokenBegin(tokenBegin), m_locTokenEnd(tokenEnd)
        {
        }
        Location m_locTokenBegin;
        Location m_locTokenEnd;
    };

    // Objects and arrays nested deeper than this are refused ("Nesting too
    // deep"): the parser recurses, and hostile input must not exhaust the stack.
    static constexpr unsigned kMaxNestingDepth = 512;

    // Reads all of `in` as one object. `object` is replaced only when the
    // whole document was read.
    static void Read(Object& object, std::istream& in);
};

}  // namespace json
