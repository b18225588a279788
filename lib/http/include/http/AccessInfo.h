#pragma once

#include <cstdint>

namespace Mirev::Http {

// One notification of an HttpAccess request. Every notification starts from
// a cleared record with `type` and `url` set.
struct AccessInfo {
    enum Type : int32_t {
        kReadCompleted = 0,  // size: bytes of this read
        kBufferFull = 1,     // size/data: the full receive buffer
        kCompleted = 2,      // size/data: the rest of the body in the buffer
        kHeaders = 3,        // value: the status (only with SetPartialContent)
        kHttpStatus = 4,     // value: the status, neither 200 nor 201 (nor an accepted 206)
        kError = 5,          // value: the WinHTTP error number
    };

    int32_t type = 0;
    const char* url = nullptr;
    int64_t size = 0;
    int64_t total = 0;  // bytes received so far
    int64_t value = 0;  // content length (types 0-2), status (4) or error (5)
    const void* data = nullptr;
    int32_t reserved = 0;
};

}  // namespace Mirev::Http
