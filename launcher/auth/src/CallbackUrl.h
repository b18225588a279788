#pragma once

#include <string>

// What an OpenID callback URL carries. The query is taken as the text after
// the first "?" up to a second "?"; pieces between "&" are "key=value" with
// the value ending at a further "="; nothing is percent-decoded. When a key
// comes twice the first one counts, so text appended to a URL cannot
// replace what the server put first.
struct CallbackResult {
    int result = -1;     // -1 when "result" is absent
    std::string token;   // "authToken"; empty when absent
};

CallbackResult ParseCallbackUrl(const std::string& url);
