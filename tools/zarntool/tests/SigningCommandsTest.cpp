// `zarntool verify` and `zarntool publish` as operators run them, with the real
// minisign and keys made at run time; `zarndemogen server --sign-key` signs
// the sample tree the same way.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/MinisignSigner.h"
#include "support/TemporaryDirectory.h"

using testsupport::ChildProcess;
using testsupport::MinisignSigner;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

// A plain substring test, used for every output check.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Runs zarntool with exactly the given arguments and with no change to the environment.
ChildProcess::Result Zarntool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {ZARNTOOL_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return ChildProcess::Run(argv);
}

// Two signers are made once for the whole suite and shared by its tests; Verify pins signer by
// default, so signatures made by other come from a key that is not pinned.
class SigningCommands : public testing::Test {
protected:
    // Static inline pointers keep both signers alive from the first test to the last;
    // TearDownTestSuite deletes them, so no test may hold on to them beyond the suite.
    static void SetUpTestSuite()
    {
        signer = new MinisignSigner;
        other = new MinisignSigner;
    }
    static void TearDownTestSuite()
    {
        delete signer;
        delete other;
    }

    // Pins one key, passed as the public key line; the default is signer's.
    ChildProcess::Result Verify(const std::string& file, const MinisignSigner& by = *signer)
    {
        return Zarntool({"verify", file, "--key", by.PublicKey()});
    }

    static inline MinisignSigner* signer = nullptr;
    static inline MinisignSigner* other = nullptr;
    TemporaryDirectory dir;
};

}  // namespace

TEST_F(SigningCommands, VerifyAcceptsASignedListWithTheKeyLineOrThePubFile)
{
    // A list line holds tab-separated fields and ends with CRLF.
    const std::string list = dir.WriteFile("launcherlist.txt", "zarnupdater.exe\t1024\t00112233445566778899aabbccddeeff\r\n");
    signer->Sign(list);
    // The third form passes one wrong key and one right one; since it succeeds, one matching key
    // among those pinned is enough.
    for (const std::vector<std::string>& keys :
         {std::vector<std::string>{"--key", signer->PublicKey()},
          std::vector<std::string>{"--key-file", signer->PublicKeyPath()},
          std::vector<std::string>{"--key", other->PublicKey(), "--key-file", signer->PublicKeyPath()}}) {
        std::vector<std::string> arguments = {"verify", list};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        const auto result = Zarntool(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_TRUE(Has(result.out, "signature valid")) << result.out;
        // The output names the key ID and the file's base name, not its full path.
        EXPECT_TRUE(Has(result.out, "key " + signer->KeyId())) << result.out;
        EXPECT_TRUE(Has(result.out, "file launcherlist.txt")) << result.out;
    }
}

TEST_F(SigningCommands, VerifyRefusesWithTheReason)
{
    // Every case uses the same content, so only the reason differs.
    const std::string content = "data/a.dat\t12\t0123456789abcdef0123456789abcdef\r\n";
    struct Case {
        const char* what;
        // Each prepare builds its own folder inside dir, which outlives the loop.
        std::function<std::string()> prepare;  // returns the file to verify
        const char* reason;
    };
    const Case cases[] = {
        {"changed list",
         [&] {
             const std::string list = dir.WriteFile("changed/patchlist_all.txt", content);
             signer->Sign(list);
             // The list is rewritten after signing, so its .minisig still holds the signature of
             // the old content.
             dir.WriteFile("changed/patchlist_all.txt", content + "zarnupdater.exe\t1\tx\r\n");
             return list;
         },
         "signature does not match"},
        {"no .minisig", [&] { return dir.WriteFile("bare/patchlist_all.txt", content); }, "signature missing"},
        {"another key's signature",
         [&] {
             const std::string list = dir.WriteFile("other/patchlist_all.txt", content);
             other->Sign(list);
             return list;
         },
         "signed by a key that is not pinned"},
        {"another list's signature",
         [&] {
             // Both files hold the same bytes, so the copied signature can only be refused if the
             // check ties a signature to the file's name as well as to its content.
             const std::string signedList = dir.WriteFile("swap/patchlist_all.txt", content);
             signer->Sign(signedList);
             const std::string launcherList = dir.WriteFile("swap/launcherlist.txt", content);
             std::filesystem::copy_file(signedList + ".minisig", launcherList + ".minisig");
             return launcherList;
         },
         "signature is for another file"},
        {"not a signature",
         [&] {
             const std::string list = dir.WriteFile("html/patchlist_all.txt", content);
             // An HTML error page stands where the signature should be, as a web server may send
             // for a missing file; a minisign signature file has four lines.
             dir.WriteFile("html/patchlist_all.txt.minisig", "<html>404</html>\n");
             return list;
         },
         "signature malformed: not four lines"},
    };
    for (const Case& c : cases) {
        const std::string file = c.prepare();
        const auto result = Verify(file);
        EXPECT_EQ(result.exitCode, 1) << c.what << ": " << result.out << result.err;
        // Each refusal on stderr begins with the file's path followed by the reason, and stdout
        // stays empty.
        EXPECT_TRUE(Has(result.err, file + ": " + c.reason)) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.what;
    }
    // The refusal names the key that did sign, so an operator can tell which one to pin.
    EXPECT_TRUE(Has(Verify(dir / "other/patchlist_all.txt").err, "key " + other->KeyId()));
}

TEST_F(SigningCommands, VerifyWithoutAUsableKeyIsAUsageError)
{
    // The list is signed, so only the key arguments decide the outcome.
    const std::string list = dir.WriteFile("version.ver", "01.00.05\r\n");
    signer->Sign(list);
    // These are usage errors: no key, --key without a value, a key line too short to be a key, the
    // secret key given as --key-file, no file, and two files.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"verify", list}, {"verify", list, "--key"}, {"verify", list, "--key", "RWQ"},
          {"verify", list, "--key-file", signer->SecretKeyPath()}, {"verify", "--key", signer->PublicKey()},
          {"verify", list, list, "--key", signer->PublicKey()}}) {
        const auto result = Zarntool(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.size() << ": " << result.err;
    }
    // A key file that does not exist is a failure, exit 1, not a usage error, and the message
    // names it.
    const auto missing = Zarntool({"verify", list, "--key-file", dir / "absent.pub"});
    EXPECT_EQ(missing.exitCode, 1) << missing.err;
    EXPECT_TRUE(Has(missing.err, "absent.pub")) << missing.err;
}

TEST_F(SigningCommands, PublishSignsEveryListOfATreeAndNothingElse)
{
    // The tree's own folder name holds a blank.
    const std::string tree = dir / "web root";
    // Names with blanks and shell syntax reach minisign as they are.
    const std::vector<std::string> lists = {
        "patch_prod/patches/version.ver",          "patch_prod/patches/management_beta.txt",
        "patch_prod/patches/launcherlist.txt",     "patch_prod/patches/patchlist_all.txt",
        "patch_prod/patches/patchlist_always.txt", "patch_prod/patches_precede/patchlist0.txt",
        "patch_prod/$(touch pwned) x/patchlist_reboot.txt",
    };
    // These are not lists: patch data ending in .pat, one of them named after a list, plus text
    // and HTML files whose names are not list names; publish must leave all of them unsigned.
    const std::vector<std::string> data = {
        "patch_prod/patches/data/patchlist_all.txt.pat", "patch_prod/patches/zarnupdater.exe.pat",
        "patch_prod/patches/notes.txt",                  "launcher/index.html",
    };
    for (const std::string& name : lists)
        dir.WriteFile("web root/" + name, name + "\r\n");
    for (const std::string& name : data)
        dir.WriteFile("web root/" + name, "data");

    // publish takes the path of the secret key; afterwards each list must verify against the
    // public key.
    const auto published = Zarntool({"publish", tree, "--key", signer->SecretKeyPath()});
    ASSERT_EQ(published.exitCode, 0) << published.out << published.err;
    // There are seven lists, so the summary reads "7 lists signed", and each list is named by its
    // path relative to the tree.
    EXPECT_TRUE(Has(published.out, std::to_string(lists.size()) + " lists signed")) << published.out;
    for (const std::string& name : lists) {
        EXPECT_TRUE(Has(published.out, "signed " + name)) << name;
        const auto verified = Verify(tree + "/" + name);
        EXPECT_EQ(verified.exitCode, 0) << name << ": " << verified.err;
    }
    for (const std::string& name : data)
        EXPECT_FALSE(std::filesystem::exists(tree + "/" + name + ".minisig")) << name;
    // If the name "$(touch pwned) x" were run by a shell, touch would create pwned in that shell's
    // working folder; neither the test's working folder nor patch_prod may contain it.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(tree + "/patch_prod/pwned"));

    // Publishing again after a list changed signs it anew.
    dir.WriteFile("web root/patch_prod/patches/version.ver", "01.00.06\r\n");
    // After the rewrite the old signature no longer matches, so verify exits 1.
    EXPECT_EQ(Verify(tree + "/patch_prod/patches/version.ver").exitCode, 1);
    ASSERT_EQ(Zarntool({"publish", tree, "--key", signer->SecretKeyPath()}).exitCode, 0);
    EXPECT_EQ(Verify(tree + "/patch_prod/patches/version.ver").exitCode, 0);
}

TEST_F(SigningCommands, PublishFailsClearly)
{
    // tree holds one list; empty holds only a .pat file and therefore no list.
    dir.WriteFile("tree/patches/version.ver", "01.00.05\r\n");
    dir.WriteFile("empty/patches/zarn.exe.pat", "data");
    // Laid out like a minisign key but not one, so minisign itself refuses, and the error names
    // the list it could not sign.
    const std::string brokenKey = dir.WriteFile("broken.key", "untrusted comment: not a key\nAAAA\n");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* says;
    };
    // A broken key, a missing key, a missing folder or an empty tree is a failure with exit 1; a
    // missing --key or a missing value for it is a usage error with exit 2.
    const Case cases[] = {
        {{"publish", dir / "tree", "--key", brokenKey}, 1, "minisign could not sign patches/version.ver"},
        {{"publish", dir / "tree", "--key", dir / "absent.key"}, 1, "no secret key at"},
        {{"publish", dir / "empty", "--key", signer->SecretKeyPath()}, 1, "no list below"},
        {{"publish", dir / "absent", "--key", signer->SecretKeyPath()}, 1, "is not a folder"},
        {{"publish", dir / "tree"}, 2, "expected DIR --key SECRETKEY"},
        {{"publish", dir / "tree", "--key"}, 2, "--key needs a value"},
    };
    for (const Case& c : cases) {
        const auto result = Zarntool(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.says << ": " << result.err;
        EXPECT_TRUE(Has(result.err, c.says)) << result.err;
    }
    // None of these runs leaves a signature beside the list.
    EXPECT_FALSE(std::filesystem::exists(dir / "tree/patches/version.ver.minisig"));
}

TEST_F(SigningCommands, DemoGeneratorSignsTheSampleTree)
{
    const std::string root = dir / "www";
    // zarndemogen writes the sample tree at root and, given --sign-key, signs its lists.
    const auto made = ChildProcess::Run(
        {ZARNDEMOGEN_PATH, "server", root, "127.0.0.1:8080", "--sign-key", signer->SecretKeyPath()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    int lists = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        // Each .minisig is counted, and the list it belongs to, found by cutting off the 8
        // characters of ".minisig", must verify against signer's public key.
        if (!path.ends_with(".minisig"))
            continue;
        ++lists;
        const auto verified = Verify(path.substr(0, path.size() - 8));
        EXPECT_EQ(verified.exitCode, 0) << path << ": " << verified.err;
    }
    // The six lists that publish signed in the test above must be among them.
    for (const char* list : {"patch_prod/patches/version.ver", "patch_prod/patches/management_beta.txt",
                             "patch_prod/patches/launcherlist.txt", "patch_prod/patches/patchlist_all.txt",
                             "patch_prod/patches/patchlist_always.txt", "patch_prod/patches_precede/patchlist0.txt"})
        EXPECT_TRUE(std::filesystem::exists(root + "/" + list + ".minisig")) << list;
    // At least 10 signatures, so the sample tree holds more lists than these six.
    EXPECT_GE(lists, 10);

    // Without a key the tree stays as it was: unsigned.
    const auto plain = ChildProcess::Run({ZARNDEMOGEN_PATH, "server", dir / "plain", "127.0.0.1:8080"});
    // Without --sign-key the run must still succeed and write no .minisig.
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "plain/patch_prod/patches/version.ver.minisig"));
}
