// The OpenID callback URL arrives on our command line from whatever opened
// it: any bytes must give a result and a token without a crash or an
// overread, and the token must be one piece of the URL, never spanning pairs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../src/CallbackUrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    const CallbackResult answer = ParseCallbackUrl(url);
    if (answer.token.find_first_of("&?=") != std::string::npos || url.find(answer.token) == std::string::npos)
        std::abort();
    if (url.find("result") == std::string::npos && answer.result != -1)
        std::abort();

    // What was read, written back as the service would, reads the same;
    // appending a second pair of each changes nothing.
    const std::string rebuilt =
        "cis-oidc://callback?result=" + std::to_string(answer.result) + "&authToken=" + answer.token;
    for (const std::string& candidate : {rebuilt, rebuilt + "&result=7&authToken=other"}) {
        const CallbackResult back = ParseCallbackUrl(candidate);
        if (back.result != answer.result || back.token != answer.token)
            std::abort();
    }
    return 0;
}
