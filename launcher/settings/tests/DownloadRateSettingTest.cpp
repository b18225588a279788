#include <gtest/gtest.h>

#include "platform/HttpTransport.h"
#include "settings/DownloadRateSetting.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

// The cap lives in the launcher's registry file, is in force as soon as it
// is saved, and comes back at the next start.
TEST(DownloadRateSetting, SavedInTheRegistryAndInForceAtOnce)
{
    testsupport::TemporaryDirectory dir;
    testsupport::ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", dir / "config");
    struct Unlimit {
        ~Unlimit() { platform::http::SetReceiveRateLimit(0); }
    } unlimit;

    EXPECT_EQ(LoadDownloadRateLimit(), 0u) << "no cap until the player sets one";
    ASSERT_TRUE(SaveDownloadRateLimit(4096));
    EXPECT_EQ(platform::http::ReceiveRateLimit(), 4096u * 1024);
    EXPECT_EQ(LoadDownloadRateLimit(), 4096u);

    platform::http::SetReceiveRateLimit(0);
    ApplyDownloadRateLimit();
    EXPECT_EQ(platform::http::ReceiveRateLimit(), 4096u * 1024) << "a new start puts the stored cap in force";

    ASSERT_TRUE(SaveDownloadRateLimit(0));
    EXPECT_EQ(platform::http::ReceiveRateLimit(), 0u);
}
