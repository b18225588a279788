#pragma once

#include <string>

// The player's login, filled by the authentication client and read by the
// game and cloud starts. Written on the window thread, or by the answer
// handler while the window waits for its answer.
struct LoginSession {
    std::string account;
    std::string password;
    std::string userId;
    std::string sessionToken;
    std::string cloudServer;
    bool otpRequired = false;
};

// The process's login.
LoginSession& Login();
