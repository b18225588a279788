#pragma once

#include <string>

#include "foundation/SmartPointer/SharedObject.h"
#include "platform/HttpTransport.h"

namespace Mirev::Http {

// One transport session with its proxy choice, shared by the requests made
// on it.
class HttpSession : public SmartPointer::SharedObject {
public:
    static constexpr int kAsynchronous = 1;

    // `mode` 1 is asynchronous, anything else synchronous. Unless
    // `ignoreSystemProxy`, each URL goes through the proxy the desktop's
    // settings choose for it.
    HttpSession(int mode, bool ignoreSystemProxy);

    // "MIREV_HTTP" until set.
    void SetUserAgent(const std::string& userAgent);

    int GetMode() const { return mode_; }
    bool IsAsynchronous() const { return mode_ == kAsynchronous; }
    const platform::http::Session& Transport() const { return session_; }

private:
    int mode_;
    platform::http::Session session_;
};

}  // namespace Mirev::Http
