#include "auth/LoginSession.h"

// Returns the single session of the process, made on first use.
LoginSession& Login()
{
    static LoginSession session;
    return session;
}
