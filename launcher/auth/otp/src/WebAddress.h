#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Addresses the notice turns into links: http and https only.

struct TextRange {
    size_t begin;
    size_t end;
};

// Whether `text` is an http or https address with something after "://".
bool IsWebAddress(std::string_view text);

// The web addresses in running text, as the rich edit control's automatic
// link detection finds them: starting at "http://" or "https://" (any case)
// that does not continue a word, running to a space, a character outside
// ASCII or one that cannot be part of an address, without trailing
// punctuation and without a closing parenthesis that opens nowhere in it.
std::vector<TextRange> FindWebAddresses(std::string_view text);
