/*
 * Translates curl result codes into the WinHTTP-style error numbers that the transport reports to
 * its callers. Several related curl codes collapse into one broader number.
 */
#include "CurlErrors.h"

#include "platform/HttpErrors.h"

namespace platform::http::detail {

int WinHttpErrorFromCurl(CURLcode code)
{
    switch (code) {
    case CURLE_OUT_OF_MEMORY:
        return kErrorNotEnoughMemory;
    case CURLE_BAD_FUNCTION_ARGUMENT:
        return kErrorInvalidParameter;
    case CURLE_OPERATION_TIMEDOUT:
        return kErrorTimeout;
    case CURLE_URL_MALFORMAT:
        return kErrorInvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return kErrorUnrecognizedScheme;
    // A failed proxy lookup is reported the same way as a failed host lookup.
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return kErrorNameNotResolved;
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return kErrorLoginFailure;
    case CURLE_ABORTED_BY_CALLBACK:
        return kErrorOperationCancelled;
    case CURLE_COULDNT_CONNECT:
        return kErrorCannotConnect;
    // Breaks while bytes were moving all count as a broken connection, including HTTP/2 framing
    // faults and a body shorter than announced.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return kErrorConnectionError;
    case CURLE_SEND_FAIL_REWIND:
        return kErrorResendRequest;
    case CURLE_SSL_CERTPROBLEM:
        return kErrorClientAuthCertNeeded;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_RANGE_ERROR:
        return kErrorInvalidServerResponse;
    case CURLE_TOO_MANY_REDIRECTS:
        return kErrorRedirectFailed;
    // Every TLS handshake, certificate, pinning and engine failure maps to the single
    // secure-failure number.
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
        return kErrorSecureFailure;
    // Any code not listed becomes an internal error, CURLE_OK included; OnTransferDone passes only
    // non-OK results.
    default:
        return kErrorInternalError;
    }
}

}  // namespace platform::http::detail
