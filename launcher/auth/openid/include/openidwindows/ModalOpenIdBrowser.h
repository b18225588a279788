#pragma once

#include "auth/OpenIDManager.h"

#include <string>

// The OpenID browser window as the manager runs it: modal over whatever
// window is active (the main window or the login dialog).
class ModalOpenIdBrowser : public OpenIdBrowser {
public:
    explicit ModalOpenIdBrowser(OpenIDManager& manager);

    void Run(const std::string& url) override;

private:
    OpenIDManager& manager_;
};
