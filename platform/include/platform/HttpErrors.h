#pragma once

namespace platform::http {

// Transport errors carry the WinHTTP error numbers, so that the result-code
// tables of the callers keep their meaning on every system.
enum HttpError : int {
    kErrorNotEnoughMemory = 8,
    kErrorInvalidParameter = 87,
    kErrorTimeout = 12002,
    kErrorInternalError = 12004,
    kErrorInvalidUrl = 12005,
    kErrorUnrecognizedScheme = 12006,
    kErrorNameNotResolved = 12007,
    kErrorShutdown = 12012,
    kErrorLoginFailure = 12015,
    kErrorOperationCancelled = 12017,
    kErrorIncorrectHandleType = 12018,
    kErrorIncorrectHandleState = 12019,
    kErrorCannotConnect = 12029,
    kErrorConnectionError = 12030,
    kErrorResendRequest = 12032,
    kErrorClientAuthCertNeeded = 12044,
    kErrorInvalidServerResponse = 12152,
    kErrorRedirectFailed = 12156,
    kErrorSecureFailure = 12175,
    kErrorChunkedEncodingHeaderSizeOverflow = 12184,
    // The number WinHTTP gives a response beyond its size limit.
    kErrorResponseTooLarge = 12184,
};

}  // namespace platform::http
