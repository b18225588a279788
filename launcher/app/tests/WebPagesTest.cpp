/*
 * Checks which page address each URL function builds from a Deployment. The launcher page depends
 * on the edition and the forceJp switch, while the player site, help, registration and login-error
 * pages take the Japanese or overseas player host.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/WebPages.h"

namespace {

// Each host is distinct, so every expected URL shows which Deployment field the function under
// test chose.
Deployment TestDeployment()
{
    Deployment deployment;
    deployment.launcherSiteHost = "launcher.jp.test";
    deployment.overseasLauncherSiteHost = "launcher.na.test";
    deployment.japanesePlayerSiteHost = "players.jp.test";
    deployment.overseasPlayerSiteHost = "players.na.test";
    return deployment;
}

}  // namespace

TEST(WebPages, LauncherPageOfEachEditionAndSwitch)
{
    const struct {
        bool overseas;
        int forceJp;
        std::string url;
    } cases[] = {
        {false, 0, "https://launcher.jp.test/vur/01/"},
        {false, 1, "https://launcher.jp.test/vur/01/"},
        {true, 0, "https://launcher.na.test/launcher"},
        {true, 1, "http://launcher.jp.test/2/"},
    };
    // forceJp only changes the overseas edition: {true, 1} leaves the overseas host for plain http
    // on the Japanese launcher host, path "/2/".
    for (const auto& c : cases) {
        LaunchFlags flags;
        flags.overseas = c.overseas;
        EXPECT_EQ(LauncherPageUrl(flags, c.forceJp, TestDeployment()), c.url);
    }
}

TEST(WebPages, PlayerSitePages)
{
    const Deployment deployment = TestDeployment();
    EXPECT_EQ(PlayerSiteUrl(false, deployment), "https://players.jp.test/");
    EXPECT_EQ(PlayerSiteUrl(true, deployment), "https://players.na.test/");
    EXPECT_EQ(HelpPageUrl(deployment), "https://players.jp.test/players/manual/setup/pc/#pccloud");
    EXPECT_EQ(RegistrationPageUrl(deployment), "https://players.jp.test/ref/zarc001/");
    EXPECT_EQ(LoginErrorPageUrl(deployment), "https://players.jp.test/ref/CL001/");
}
