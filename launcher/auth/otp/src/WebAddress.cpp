/*
 * Finds http and https addresses in running text by scanning byte by byte. A scheme matched
 * regardless of case starts a candidate, unless the byte before it is an ASCII letter or digit.
 * AddressEnd then extends the candidate over address characters and trims trailing punctuation and
 * surplus closing parentheses. IsWebAddress only checks for a scheme with at least one byte after
 * it.
 */
#include "WebAddress.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::string_view, 2> kSchemes = {"http://", "https://"};

bool IsAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    // Only the text side is lowered, so the prefix must already be lower case, as every entry of
    // kSchemes is.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) { return a == Lower(b); });
}

// The scheme's length when `text` starts with one, else 0.
size_t SchemeLength(std::string_view text)
{
    for (const std::string_view scheme : kSchemes)
        if (StartsWithIgnoringCase(text, scheme))
            return scheme.size();
    return 0;
}

bool IsAddressCharacter(char c)
{
    return IsAsciiAlnum(c) || std::string_view("-._~:/?#@!$&'()*+,;=%[]").find(c) != std::string_view::npos;
}

// Where the address starting at `begin` ends. The scheme's "/" always stays.
size_t AddressEnd(std::string_view text, size_t begin)
{
    size_t end = begin;
    while (end < text.size() && IsAddressCharacter(text[end]))
        ++end;
    const std::string_view address = text.substr(begin, end - begin);
    const auto opened = std::count(address.begin(), address.end(), '(');
    auto closed = std::count(address.begin(), address.end(), ')');
    for (;; --end) {
        const char last = text[end - 1];
        if (last == ')' && closed > opened)
            --closed;
        else if (std::string_view(".,;:!?'").find(last) == std::string_view::npos)
            return end;
    }
}

}  // namespace

bool IsWebAddress(std::string_view text)
{
    const size_t scheme = SchemeLength(text);
    return scheme > 0 && text.size() > scheme;
}

std::vector<TextRange> FindWebAddresses(std::string_view text)
{
    std::vector<TextRange> found;
    size_t at = 0;
    while (at < text.size()) {
        const size_t scheme = SchemeLength(text.substr(at));
        if (scheme == 0 || (at > 0 && IsAsciiAlnum(text[at - 1]))) {
            ++at;
            continue;
        }
        const size_t end = AddressEnd(text, at);
        if (end > at + scheme) {
            found.push_back({at, end});
            at = end;
        } else {
            at += scheme;
        }
    }
    return found;
}
