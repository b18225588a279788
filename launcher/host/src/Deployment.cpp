/*
 * Holds the process's server host names, starting from built-in values and letting a "key=value"
 * file overwrite any of them. Each file line passes through SplitLines and SplitKeyValue, and a
 * table pairs every accepted key with a function that returns a reference to its member, so one
 * loop can assign any field. CurrentDeployment builds its object once on first use, so a file
 * loaded into it later changes what every later caller reads.
 */
#include "host/Deployment.h"

#include "foundation/Stream/FileContents.h"
#include "host/TextLines.h"

namespace {

// The production servers: the only place their names are written.
Deployment ProductionDeployment()
{
    Deployment production;
    production.japaneseDownloadHost = "dl.zarnorbit.jp";
    production.overseasDownloadHost = "dl.zarnorbit.com";
    production.japaneseStatusHost = "status.zarnorbit.jp";
    production.overseasStatusHost = "status.zarnorbit.com";
    production.openIdHost = "oidc.orma.jp";
    production.authHost = "auth.orma.jp";
    production.launcherSiteHost = "launcher.zarnorbit.jp";
    production.overseasLauncherSiteHost = "launcher.zarnorbit.com";
    production.japanesePlayerSiteHost = "zarnorbit.jp";
    production.overseasPlayerSiteHost = "zarnorbit.com";
    production.openIdExternalFragments = {"orma.jp/privacy", "zarnorbit.jp/players/", "/signup"};
    return production;
}

// One accepted file key and the member it writes. The lambdas in the table capture nothing, so
// they convert to plain function pointers, which lets the table be constexpr.
struct DeploymentKey {
    std::string_view key;
    std::string& (*field)(Deployment&);
};

constexpr DeploymentKey kKeys[] = {
    {"japaneseDownloadHost", [](Deployment& d) -> std::string& { return d.japaneseDownloadHost; }},
    {"overseasDownloadHost", [](Deployment& d) -> std::string& { return d.overseasDownloadHost; }},
    {"japaneseStatusHost", [](Deployment& d) -> std::string& { return d.japaneseStatusHost; }},
    {"overseasStatusHost", [](Deployment& d) -> std::string& { return d.overseasStatusHost; }},
    {"openIdHost", [](Deployment& d) -> std::string& { return d.openIdHost; }},
    {"authHost", [](Deployment& d) -> std::string& { return d.authHost; }},
    {"launcherSiteHost", [](Deployment& d) -> std::string& { return d.launcherSiteHost; }},
    {"overseasLauncherSiteHost", [](Deployment& d) -> std::string& { return d.overseasLauncherSiteHost; }},
    {"japanesePlayerSiteHost", [](Deployment& d) -> std::string& { return d.japanesePlayerSiteHost; }},
    {"overseasPlayerSiteHost", [](Deployment& d) -> std::string& { return d.overseasPlayerSiteHost; }},
    {"openIdExternalFragment1", [](Deployment& d) -> std::string& { return d.openIdExternalFragments[0]; }},
    {"openIdExternalFragment2", [](Deployment& d) -> std::string& { return d.openIdExternalFragments[1]; }},
    {"openIdExternalFragment3", [](Deployment& d) -> std::string& { return d.openIdExternalFragments[2]; }},
    {"signatureKeys", [](Deployment& d) -> std::string& { return d.signatureKeys; }},
};

}  // namespace

Deployment& CurrentDeployment()
{
    // Initialized once, on the first call, by the rule for function-local statics. Later calls
    // return the same object, so changes made through the reference reach all callers.
    static Deployment deployment = ProductionDeployment();
    return deployment;
}

bool LoadDeploymentFile(const std::string& path, Deployment& deployment)
{
    const auto content = Mirev::Stream::ReadFileContents(path);
    if (!content)
        return false;
    // A line "authHost = x" yields key "authHost" and value "x" after trimming. "authHost="
    // assigns an empty value. A key that appears twice keeps its last value, since each match
    // overwrites the field.
    for (const std::string_view line : SplitLines(*content)) {
        const auto pair = SplitKeyValue(line);
        if (!pair)
            continue;
        // Keys compare exactly, case included. A key that matches no entry changes nothing.
        for (const auto& key : kKeys) {
            if (key.key == pair->key)
                key.field(deployment) = pair->value;
        }
    }
    return true;
}
