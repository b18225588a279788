#pragma once

// Marks, for its lifetime, that a cloud login dialog exists in this process:
// the update window holds back the end of its run meanwhile, so that the
// window the dialog belongs to stays until the player is done with it.
class LoginDialogOpen {
public:
    LoginDialogOpen();
    ~LoginDialogOpen();
    LoginDialogOpen(const LoginDialogOpen&) = delete;
    LoginDialogOpen& operator=(const LoginDialogOpen&) = delete;

    // Whether a login dialog exists now.
    static bool IsSet();
};
