// What the signature check takes from an address, the fail-closed key rule
// and the replay store; the signatures themselves are checked end to end in
// tests/signed.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "app/AcceptedSignatures.h"
#include "app/SignedFileCheck.h"
#include "support/TemporaryDirectory.h"

using testsupport::TemporaryDirectory;

// The signature address puts ".minisig" after the file name but before any query or fragment; the
// file name drops the query and fragment, and the server is everything up to and including the
// last path slash.
TEST(SignedFileCheck, SignatureSitsBesideTheFileBeforeAnyQuery)
{
    const struct {
        const char* url;
        const char* fileName;
        const char* signatureUrl;
        const char* server;
    } cases[] = {
        {"https://h/patch/launcherlist.txt", "launcherlist.txt", "https://h/patch/launcherlist.txt.minisig",
         "https://h/patch/"},
        {"https://h:8443/p/management_beta.txt?0042", "management_beta.txt",
         "https://h:8443/p/management_beta.txt.minisig?0042", "https://h:8443/p/"},
        {"http://h/a/b/patchlist1.txt#x", "patchlist1.txt", "http://h/a/b/patchlist1.txt.minisig#x", "http://h/a/b/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(SignedFileCheck::FileNameOf(c.url), c.fileName);
        EXPECT_EQ(SignedFileCheck::SignatureUrlOf(c.url), c.signatureUrl);
        EXPECT_EQ(SignedFileCheck::ServerOf(c.url), c.server);
    }
}

TEST(SignedFileCheck, AnUnusableKeyRefusesEveryFileInsteadOfLettingThemThrough)
{
    const std::vector<uint8_t> content{'x'};
    // A key list that is empty or holds only separators such as spaces, commas and newlines leaves
    // the check unpinned.
    EXPECT_FALSE(SignedFileCheck("", "").Pinned());
    EXPECT_FALSE(SignedFileCheck(" ,\n", "").Pinned());
    // A default-constructed check returns no refusal even for an empty signature.
    EXPECT_FALSE(SignedFileCheck().CheckWithSignature(content, "https://h/version.ver", ""));

    // Text that does not parse as a key still makes the check pinned, so content is refused with
    // kSignatureMismatch instead of passing unchecked.
    const SignedFileCheck broken("RWnot-a-key", "");
    ASSERT_TRUE(broken.Pinned());
    const auto refusal = broken.CheckWithSignature(content, "https://h/p/version.ver", "anything");
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->errorCode, SignedFileCheck::kSignatureMismatch);
    EXPECT_EQ(refusal->detail.substr(0, refusal->detail.find('\n', refusal->detail.find('\n') + 1)),
              "version.ver\nhttps://h/p/");
}

// Times are kept per full address: an equal time is accepted again, an older one is refused, and
// the newest stored time is reported through the pointer argument.
TEST(AcceptedSignatures, OlderIsRefusedSameOrNewerAcceptedPerAddress)
{
    TemporaryDirectory dir;
    const std::string folder = dir.Path() + "/";
    const AcceptedSignatures store(folder);
    int64_t newest = 0;
    EXPECT_TRUE(store.Accept("https://h/p/patchlist.txt", 2000));
    EXPECT_TRUE(store.Accept("https://h/p/patchlist.txt", 2000));
    EXPECT_FALSE(store.Accept("https://h/p/patchlist.txt", 1999, &newest));
    EXPECT_EQ(newest, 2000);
    // The pre-download server's list of the same name is another file.
    EXPECT_TRUE(store.Accept("https://h/precede/patchlist.txt", 1000));
    EXPECT_TRUE(store.Accept("https://h/p/patchlist.txt", 3000));

    // Kept across runs, private, and read past lines it cannot use.
    dir.WriteFile(AcceptedSignatures::kFileName,
                  testsupport::ReadWholeFile(folder + AcceptedSignatures::kFileName) + "garbage\nx\ty\n");
    // A second store on the same folder reloads the saved times and skips the appended lines it
    // cannot parse, as the garbage and x/y lines show.
    const AcceptedSignatures again(folder);
    EXPECT_EQ(again.Newest("https://h/p/patchlist.txt"), 3000);
    EXPECT_EQ(again.Newest("https://h/precede/patchlist.txt"), 1000);
    EXPECT_FALSE(again.Accept("https://h/p/patchlist.txt", 2500));
    EXPECT_TRUE(again.Accept("https://h/p/version.ver", 10));
    struct stat info {};
    ASSERT_EQ(::stat((folder + AcceptedSignatures::kFileName).c_str(), &info), 0);
    // The saved file is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Eight threads each accept a different address on one shared store at once, and every one of the
// eight times must be readable afterwards.
TEST(AcceptedSignatures, ConcurrentAcceptsLoseNoAddress)
{
    TemporaryDirectory dir;
    const AcceptedSignatures store(dir.Path() + "/");
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&store, i] { store.Accept("https://h/list" + std::to_string(i) + ".txt", 100 + i); });
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(store.Newest("https://h/list" + std::to_string(i) + ".txt"), 100 + i);
}
