/*
 * Reads "result" and "authToken" from a callback URL by splitting its query into key/value pairs
 * with Piece, then looking the two keys up in a map.
 */
#include "CallbackUrl.h"

#include <cstdlib>
#include <map>
#include <string_view>

namespace {

// Returns the field at `index` between separators, or empty when there are fewer fields;
// Piece("a=b=c", '=', 1) gives "b".
std::string_view Piece(std::string_view text, char separator, size_t index)
{
    for (size_t i = 0; i < index; ++i) {
        const size_t at = text.find(separator);
        if (at == std::string_view::npos)
            return {};
        text.remove_prefix(at + 1);
    }
    return text.substr(0, text.find(separator));
}

}  // namespace

CallbackResult ParseCallbackUrl(const std::string& url)
{
    std::map<std::string, std::string, std::less<>> values;
    if (url.find('?') != std::string::npos) {
        std::string_view query = Piece(url, '?', 1);
        while (true) {
            const std::string_view pair = query.substr(0, query.find('&'));
            if (!pair.empty())
                values.emplace(std::string(Piece(pair, '=', 0)), std::string(Piece(pair, '=', 1)));
            // The loop stops once the last pair is read. For "a=1&", the empty pair after the "&"
            // is skipped and then ends it.
            if (pair.size() == query.size())
                break;
            query.remove_prefix(pair.size() + 1);
        }
    }
    CallbackResult answer;
    if (const auto it = values.find("result"); it != values.end())
        answer.result = std::atoi(it->second.c_str());
    if (const auto it = values.find("authToken"); it != values.end())
        answer.token = it->second;
    return answer;
}
