#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Fills the "%d" conversions of a text from the text table with `values`, in
// order; "%%" gives "%". The flags "-", "0", " ", "+" and a width are
// honoured. Any other conversion, and a "%d" beyond the values, stays as it
// is written: a translated text that does not match its numbers shows odd
// text instead of reading memory it must not.
std::string FormatNumbers(std::string_view format, std::initializer_list<int64_t> values);
