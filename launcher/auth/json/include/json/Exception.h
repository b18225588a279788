#pragma once

#include <stdexcept>
#include <string>

namespace json {

// Every failure of the library: a missing member, a cast to the wrong kind, a
// document that cannot be read.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace json
