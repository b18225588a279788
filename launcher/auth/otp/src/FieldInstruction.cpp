/*
 * Pulls the address out of a field instruction. The text is split into words, with double quotes
 * holding spaces together, and only an instruction whose first word is HYPERLINK in any ASCII case
 * yields a target. The first plain word is the target, and a \l value is appended as "#anchor".
 * The result is returned only when IsWebAddress accepts it.
 */
#include "FieldInstruction.h"

#include <algorithm>
#include <vector>

#include "WebAddress.h"

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Words of a field instruction; a quoted word keeps its spaces.
std::vector<std::string> Words(std::string_view instruction)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < instruction.size()) {
        if (IsSpace(instruction[at])) {
            ++at;
        } else if (instruction[at] == '"') {
            // An unclosed quote runs to the end of the instruction; at then passes the size, and
            // the loop ends.
            const size_t close = instruction.find('"', at + 1);
            const size_t end = close == std::string_view::npos ? instruction.size() : close;
            words.emplace_back(instruction.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            const size_t begin = at;
            // A quote ends an unquoted word, so a"b" gives the two words a and b.
            while (at < instruction.size() && !IsSpace(instruction[at]) && instruction[at] != '"')
                ++at;
            words.emplace_back(instruction.substr(begin, at - begin));
        }
    }
    return words;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'a' && x <= 'z' ? x - 'a' + 'A' : x) == (y >= 'a' && y <= 'z' ? y - 'a' + 'A' : y);
           });
}

}  // namespace

std::string HyperlinkTarget(std::string_view instruction)
{
    const std::vector<std::string> words = Words(instruction);
    if (words.empty() || !EqualsIgnoringCase(words[0], "HYPERLINK"))
        return {};
    std::string target;
    std::string anchor;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Switches with a value: \l names the anchor, \o the tip, \t the frame.
        if (EqualsIgnoringCase(word, "\\l") || EqualsIgnoringCase(word, "\\o") || EqualsIgnoringCase(word, "\\t")) {
            // Each of the three switches swallows the word after it, even when that switch is not
            // \l, so the "tip" of \o never becomes the target.
            if (i + 1 < words.size() && EqualsIgnoringCase(word, "\\l"))
                anchor = words[i + 1];
            ++i;
        } else if (!word.empty() && word.front() != '\\' && target.empty()) {
            target = word;
        }
    }
    if (!anchor.empty())
        target += "#" + anchor;
    return IsWebAddress(target) ? target : std::string();
}
