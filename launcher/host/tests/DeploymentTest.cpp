/*
 * Checks the built-in values from CurrentDeployment and how LoadDeploymentFile lays a key=value
 * file over a Deployment passed by reference. The tests copy the current deployment, load into the
 * copy and compare against the untouched snapshot, so a field that no accepted line names must
 * keep its built-in value.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/Deployment.h"
#include "support/TemporaryDirectory.h"

using testsupport::TemporaryDirectory;

TEST(Deployment, ProductionValuesAreBareHostNames)
{
    const Deployment& production = CurrentDeployment();
    // An initializer list of pointers checks each listed host field in place; a host field added
    // to Deployment is covered only once it is listed here too.
    for (const std::string* host :
         {&production.japaneseDownloadHost, &production.overseasDownloadHost, &production.japaneseStatusHost,
          &production.overseasStatusHost, &production.openIdHost, &production.authHost,
          &production.launcherSiteHost, &production.overseasLauncherSiteHost, &production.japanesePlayerSiteHost,
          &production.overseasPlayerSiteHost}) {
        EXPECT_FALSE(host->empty());
        // find_first_of gives npos only when neither ':' nor '/' occurs, so a built-in host
        // carries no scheme, port or path.
        EXPECT_EQ(host->find_first_of(":/"), std::string::npos) << *host << ": URLs add scheme and path";
    }
    for (const std::string& fragment : production.openIdExternalFragments)
        EXPECT_FALSE(fragment.empty());
}

TEST(Deployment, FileReplacesTheNamedValuesAndSkipsEverythingElse)
{
    TemporaryDirectory directory;
    // Each line tests one rule. Space and a CR LF end are trimmed around key and value, and an
    // empty value is still taken. openIdExternalFragment2 lands in element [1]. Lines without '=',
    // with an empty key, with an unknown or unreadable key, or for fragment 4 are skipped, and a
    // repeated key keeps its last value. The explicit length keeps the NUL bytes that a C string
    // would cut off.
    const std::string path = directory.WriteFile("zarn_deployment.txt",
        std::string("# test servers\n"
                    "authHost=127.0.0.1:8443\n"
                    "  openIdHost =  127.0.0.1:9000  \r\n"
                    "japaneseDownloadHost=\n"
                    "openIdExternalFragment2=/help\n"
                    "openIdExternalFragment4=/ignored\n"
                    "overseasStatusHost\n"
                    "=127.0.0.9\n"
                    "unknownHost=127.0.0.10\n"
                    "\x01\xff\xfe=\x7f\n"
                    "launcherSiteHost=first\n"
                    "launcherSiteHost=second\n"
                    "signatureKeys=RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3, RWTk\n") +
            std::string("\0binary\0=\0\n", 12));

    const Deployment before = CurrentDeployment();
    Deployment deployment = before;
    // True here because the file exists; the unusable lines do not make the load fail.
    ASSERT_TRUE(LoadDeploymentFile(path, deployment));

    EXPECT_EQ(deployment.authHost, "127.0.0.1:8443");
    EXPECT_EQ(deployment.openIdHost, "127.0.0.1:9000");
    // An empty value is accepted and replaces the host rather than being skipped.
    EXPECT_EQ(deployment.japaneseDownloadHost, "");
    EXPECT_EQ(deployment.launcherSiteHost, "second");
    EXPECT_EQ(deployment.openIdExternalFragments[0], before.openIdExternalFragments[0]);
    EXPECT_EQ(deployment.openIdExternalFragments[1], "/help");
    EXPECT_EQ(deployment.openIdExternalFragments[2], before.openIdExternalFragments[2]);
    EXPECT_EQ(deployment.overseasStatusHost, before.overseasStatusHost);
    EXPECT_EQ(deployment.overseasDownloadHost, before.overseasDownloadHost);
    EXPECT_EQ(deployment.japaneseStatusHost, before.japaneseStatusHost);
    // The keys stay one text; the launcher reads the keys out of it.
    EXPECT_EQ(deployment.signatureKeys, "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3, RWTk");
    // The built-in key text is empty, so the compared value can only have come from the file.
    EXPECT_TRUE(before.signatureKeys.empty());
}

TEST(Deployment, MissingFileChangesNothing)
{
    TemporaryDirectory directory;
    Deployment deployment = CurrentDeployment();
    deployment.authHost = "kept";
    // The file is never written, so the load must return false and leave even the hand-set field
    // alone.
    EXPECT_FALSE(LoadDeploymentFile(directory / "zarn_deployment.txt", deployment));
    EXPECT_EQ(deployment.authHost, "kept");
    EXPECT_EQ(deployment.openIdHost, CurrentDeployment().openIdHost);
}
