#pragma once

#include <string>

#include "app/LaunchFlags.h"
#include "host/Deployment.h"

// The web pages the launcher shows or opens, on `deployment`'s hosts.

// The news page inside the launcher window. An overseas launcher with the
// override switch LauncherURLForceJp (`forceJp` non-zero) shows the
// Japanese site's overseas page.
std::string LauncherPageUrl(const LaunchFlags& flags, int forceJp, const Deployment& deployment = CurrentDeployment());
// The players' site of the edition, ending with "/".
std::string PlayerSiteUrl(bool overseas, const Deployment& deployment = CurrentDeployment());

// Pages of the Japanese players' site.
std::string HelpPageUrl(const Deployment& deployment = CurrentDeployment());
std::string RegistrationPageUrl(const Deployment& deployment = CurrentDeployment());
// Shown after login error 5010.
std::string LoginErrorPageUrl(const Deployment& deployment = CurrentDeployment());
