/*
 * Turns WinHTTP error numbers into text for messages. WinHttpErrorName maps each platform::http
 * constant it lists to a short English name, and WinHttpErrorText always prints the number, adding
 * that name in brackets only when a name exists.
 */
#include "WinHttpErrorText.h"

#include "platform/HttpErrors.h"

namespace zarntool {

const char* WinHttpErrorName(int code)
{
    using namespace platform::http;
    // Only the constants listed here have a name; for any other number the result is nullptr,
    // which callers must test before using.
    switch (code) {
    case kErrorNotEnoughMemory:
        return "not enough memory";
    case kErrorInvalidParameter:
        return "invalid parameter";
    case kErrorTimeout:
        return "timed out";
    case kErrorInternalError:
        return "internal error";
    case kErrorInvalidUrl:
        return "invalid URL";
    case kErrorUnrecognizedScheme:
        return "unrecognized scheme";
    case kErrorNameNotResolved:
        return "name not resolved";
    case kErrorShutdown:
        return "shut down";
    case kErrorLoginFailure:
        return "login failure";
    case kErrorOperationCancelled:
        return "cancelled";
    case kErrorIncorrectHandleType:
        return "incorrect handle type";
    case kErrorIncorrectHandleState:
        return "incorrect handle state";
    case kErrorCannotConnect:
        return "cannot connect";
    case kErrorConnectionError:
        return "connection error";
    case kErrorResendRequest:
        return "resend request";
    case kErrorClientAuthCertNeeded:
        return "client certificate needed";
    case kErrorInvalidServerResponse:
        return "invalid server response";
    case kErrorRedirectFailed:
        return "redirect failed";
    case kErrorSecureFailure:
        return "secure channel failure";
    case kErrorChunkedEncodingHeaderSizeOverflow:
        return "chunked encoding header overflow";
    default:
        return nullptr;
    }
}

std::string WinHttpErrorText(int code)
{
    // kErrorCannotConnect gives "WinHTTP error N (cannot connect)", and a number that is not
    // listed gives just "WinHTTP error N".
    std::string text = "WinHTTP error " + std::to_string(code);
    if (const char* name = WinHttpErrorName(code))
        text += std::string(" (") + name + ")";
    return text;
}

}  // namespace zarntool
