/*
 * Builds the launcher's web page URLs from the deployment's host names. The launcher page depends
 * on the edition, and an overseas forceJp picks the plain-HTTP Japanese path. Help, registration
 * and login error pages always use the Japanese player site.
 */
#include "app/WebPages.h"

std::string LauncherPageUrl(const LaunchFlags& flags, int forceJp, const Deployment& deployment)
{
    if (!flags.overseas)
        return "https://" + deployment.launcherSiteHost + "/vur/01/";
    if (forceJp)
        return "http://" + deployment.launcherSiteHost + "/2/";
    return "https://" + deployment.overseasLauncherSiteHost + "/launcher";
}

std::string PlayerSiteUrl(bool overseas, const Deployment& deployment)
{
    return "https://" + (overseas ? deployment.overseasPlayerSiteHost : deployment.japanesePlayerSiteHost) + "/";
}

std::string HelpPageUrl(const Deployment& deployment)
{
    return "https://" + deployment.japanesePlayerSiteHost + "/players/manual/setup/pc/#pccloud";
}

std::string RegistrationPageUrl(const Deployment& deployment)
{
    return "https://" + deployment.japanesePlayerSiteHost + "/ref/zarc001/";
}

std::string LoginErrorPageUrl(const Deployment& deployment)
{
    return "https://" + deployment.japanesePlayerSiteHost + "/ref/CL001/";
}
