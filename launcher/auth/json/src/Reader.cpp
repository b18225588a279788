/*
 * Scans first, then parses into a local Object, so the caller's object changes only after a
 * complete successful read.
 */
#include "json/Reader.h"

#include <utility>
#include <vector>

#include "Parser.h"
#include "Scanner.h"

namespace json {

void Reader::Read(Object& object, std::istream& in)
{
    const std::vector<Token> tokens = Scanner(in).Scan();
    Object document;
    Parser(tokens).ParseDocument(document);
    object = std::move(document);
}

}  // namespace json
