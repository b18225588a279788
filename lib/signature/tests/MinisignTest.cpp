// Keys and signatures made by the real minisign at run time, checked as the
// launcher checks a downloaded list and its ".minisig".

#include <gtest/gtest.h>

#include <sodium.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "signature/Minisign.h"
#include "support/MinisignSigner.h"
#include "support/TemporaryDirectory.h"

using Mirev::Signature::ParsePublicKey;
using Mirev::Signature::ParsePublicKeys;
using Mirev::Signature::PublicKey;
using Mirev::Signature::SignedFacts;
using Mirev::Signature::VerifyResult;
using testsupport::MinisignSigner;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

// Views the string's own bytes without copying, so the span is usable only while `text` lives
// unchanged.
std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Splits on '\n' only, so a CR stays at the end of its line; a trailing '\n' adds no empty last
// line, e.g. "a\nb\n" gives {"a", "b"}, and an empty text gives no lines at all.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        // With no '\n' left, `end` is npos and substr has already taken the rest, so `start` jumps
        // to the end to stop the loop.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Puts the separator after every line, the last one included, so Join(Lines(t)) gives back `t` for
// any text that ends with '\n'.
std::string Join(const std::vector<std::string>& lines, const std::string& separator = "\n")
{
    std::string text;
    for (const std::string& line : lines)
        text += line + separator;
    return text;
}

// Standard base64 with padding; a text that does not decode fails the test and names the line.
// Decoded bytes are never more than the characters, so `line.size()` is room enough.
std::vector<uint8_t> Decode(const std::string& line)
{
    std::vector<uint8_t> bytes(line.size());
    size_t size = 0;
    EXPECT_EQ(sodium_base642bin(bytes.data(), bytes.size(), line.data(), line.size(), nullptr, &size, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0)
        << line;
    bytes.resize(size);
    return bytes;
}

std::string Encode(const std::vector<uint8_t>& bytes)
{
    // sodium_base64_encoded_len counts the terminating NUL that sodium_bin2base64 writes, which
    // pop_back then drops from the string.
    std::string line(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(line.data(), line.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    line.pop_back();
    return line;
}

// The base64 line with byte `at` changed.
std::string ChangeByte(const std::string& line, size_t at)
{
    std::vector<uint8_t> bytes = Decode(line);
    // Flipping the lowest bit always gives a different byte; at() throws when `at` is past the
    // decoded length.
    bytes.at(at) ^= 0x01;
    return Encode(bytes);
}

std::string WithAlgorithm(const std::string& line, const char* algorithm)
{
    // Overwrites the first two decoded bytes, where the tests look for the algorithm name such as
    // "ED" or "Ed"; only the first two characters of `algorithm` are read.
    std::vector<uint8_t> bytes = Decode(line);
    bytes.at(0) = algorithm[0];
    bytes.at(1) = algorithm[1];
    return Encode(bytes);
}

// The same bytes spelt with a bit set that no byte uses: the last character
// before the padding is the next one in the alphabet.
std::string SetUnusedBit(std::string line)
{
    // The standard base64 alphabet in index order, so a character's position is its 6-bit value.
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char& last = line[line.find_last_not_of('=')];
    // A canonical encoding leaves the unused bits zero, so the index is even and XOR 1 picks the
    // neighbour that sets the lowest bit. The line must carry '=' padding, or no bit is unused.
    last = kAlphabet[kAlphabet.find(last) ^ 1];
    return line;
}

// One signer pair serves the whole suite, as the keys are made by running minisign; gtest builds
// the fixture anew for each test, so every test gets its own `dir`.
class Minisign : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        signer = new MinisignSigner;
        // `other` supplies a second key that Check never pins.
        other = new MinisignSigner;
    }
    static void TearDownTestSuite()
    {
        delete signer;
        delete other;
    }

    // A parse failure fails the test but returns a default PublicKey, so the test carries on
    // rather than stopping here.
    PublicKey Key(const MinisignSigner& by) const
    {
        std::string error;
        const auto key = ParsePublicKey(by.PublicKey(), &error);
        EXPECT_TRUE(key) << error;
        return key.value_or(PublicKey{});
    }

    // Pins exactly one key, the suite signer's; the defaults check kContent under the name it was
    // signed with, so each test varies only the argument it is about.
    VerifyResult Check(const std::string& minisig, const std::string& name = "patchlist_all.txt",
                       const std::string& content = kContent, SignedFacts* facts = nullptr) const
    {
        const std::vector<PublicKey> keys = {Key(*signer)};
        return Mirev::Signature::Verify(Bytes(content), minisig, keys, name, facts);
    }

    // Writes kContent to patchlist_all.txt in this test's directory and signs it; a null `by`
    // means the suite signer. A second call simply rewrites the same content.
    std::string SignList(MinisignSigner::Form form = MinisignSigner::Form::Prehashed, const std::string& comment = "",
                         const MinisignSigner* by = nullptr) const
    {
        const std::string file = dir.WriteFile("patchlist_all.txt", kContent);
        return (by ? *by : *signer).Sign(file, form, comment);
    }

    // One list line ending in CRLF, so the checks cover a CR inside signed content.
    static inline const std::string kContent = "data/a.dat\t12\t0123456789abcdef0123456789abcdef\r\n";
    static inline MinisignSigner* signer = nullptr;
    static inline MinisignSigner* other = nullptr;
    TemporaryDirectory dir;
};

}  // namespace

TEST_F(Minisign, BothFormsVerifyAndTellWhatTheyVouchFor)
{
    for (const auto form : {MinisignSigner::Form::Prehashed, MinisignSigner::Form::Legacy}) {
        // Each form is signed fresh, so the facts checked below come from this signature.
        const std::string minisig = SignList(form);
        SignedFacts facts;
        ASSERT_EQ(Check(minisig, "patchlist_all.txt", kContent, &facts), VerifyResult::Ok) << minisig;
        EXPECT_EQ(facts.fileName, "patchlist_all.txt");
        EXPECT_EQ(facts.keyId, signer->KeyId());
        // Signing happened moments earlier, so the signed timestamp must lie within five minutes
        // of the clock.
        EXPECT_LE(std::abs(facts.timestamp - static_cast<int64_t>(std::time(nullptr))), 300);
        EXPECT_EQ(facts.trustedComment, Lines(minisig)[2].substr(17));
        // Only the prehashed form must end its trusted comment with "\thashed".
        const bool hashed = facts.trustedComment.ends_with("\thashed");
        EXPECT_EQ(hashed, form == MinisignSigner::Form::Prehashed) << facts.trustedComment;

        // The same text with CRLF line ends, without the final line break,
        // or checked under a name with folders is the same signature.
        EXPECT_EQ(Check(Join(Lines(minisig), "\r\n")), VerifyResult::Ok);
        // minisig ends with '\n', so dropping the last character removes only the final line
        // break.
        EXPECT_EQ(Check(minisig.substr(0, minisig.size() - 1)), VerifyResult::Ok);
        EXPECT_EQ(Check(minisig, "patches/patchlist_all.txt"), VerifyResult::Ok);
        // An empty name to check against is accepted as well.
        EXPECT_EQ(Check(minisig, ""), VerifyResult::Ok);
    }
}

TEST_F(Minisign, EmptyFileVerifies)
{
    // A file of zero bytes must verify in both forms.
    const std::string file = dir.WriteFile("launcherlist.txt", "");
    for (const auto form : {MinisignSigner::Form::Prehashed, MinisignSigner::Form::Legacy})
        EXPECT_EQ(Check(signer->Sign(file, form), "launcherlist.txt", ""), VerifyResult::Ok);
}

TEST_F(Minisign, ChangedFileCommentOrSignatureIsRefused)
{
    struct Case {
        const char* what;
        std::function<std::string(std::vector<std::string>&)> change;  // may change the lines, returns the content
        VerifyResult expected;
    };
    // The first case keeps the length: "data/a.dat\t12" is 13 characters, so only the '2' becomes
    // '3'.
    const Case cases[] = {
        {"one byte of the file", [](auto&) { return "data/a.dat\t13" + kContent.substr(13); }, VerifyResult::DoesNotMatch},
        {"a byte appended to the file", [](auto&) { return kContent + "x"; }, VerifyResult::DoesNotMatch},
        {"the trusted comment's timestamp",
         [](auto& lines) {
             // The +10 skips "timestamp:", so the first digit of the timestamp becomes '9'.
             lines[2].replace(lines[2].find("timestamp:") + 10, 1, "9");
             return kContent;
         },
         VerifyResult::DoesNotMatch},
        {"the trusted comment's file name",
         [](auto& lines) {
             // 13 is the length of "patchlist_all", so the comment names launcherlist.txt and
             // everything else stays.
             lines[2].replace(lines[2].find("patchlist_all"), 13, "launcherlist");
             return kContent;
         },
         VerifyResult::DoesNotMatch},
        {"the file signature",
         [](auto& lines) {
             // Bytes 0-1 hold the algorithm and 2-9 the key id (see the test on pinned keys), so
             // byte 40 lies inside the file signature itself.
             lines[1] = ChangeByte(lines[1], 40);
             return kContent;
         },
         VerifyResult::DoesNotMatch},
        {"the global signature",
         [](auto& lines) {
             lines[3] = ChangeByte(lines[3], 10);
             return kContent;
         },
         VerifyResult::DoesNotMatch},
        {"the untrusted comment", [](auto& lines) { lines[0] += " (edited)"; return kContent; }, VerifyResult::Ok},
    };
    for (const auto form : {MinisignSigner::Form::Prehashed, MinisignSigner::Form::Legacy}) {
        const std::string minisig = SignList(form);
        for (const Case& c : cases) {
            std::vector<std::string> lines = Lines(minisig);
            // Each case starts from fresh lines of the same signature, so edits never pile up.
            const std::string content = c.change(lines);
            // " (Ed)" marks the legacy form and " (ED)" the prehashed one in a failure message.
            EXPECT_EQ(Check(Join(lines), "patchlist_all.txt", content), c.expected)
                << c.what << (form == MinisignSigner::Form::Legacy ? " (Ed)" : " (ED)");
        }
    }
}

TEST_F(Minisign, SignatureCountsOnlyForAPinnedKey)
{
    const std::string byOther = SignList(MinisignSigner::Form::Prehashed, "", other);
    // Check pins only `signer`, so a signature by `other` names an unknown key.
    EXPECT_EQ(Check(byOther), VerifyResult::UnknownKey);
    // An empty list of pinned keys gives UnknownKey too, not another error.
    EXPECT_EQ(Mirev::Signature::Verify(Bytes(kContent), byOther, {}, "patchlist_all.txt"), VerifyResult::UnknownKey);

    // Another key's signature under the pinned key's id proves nothing.
    std::vector<std::string> lines = Lines(byOther);
    std::vector<uint8_t> bytes = Decode(lines[1]);
    const PublicKey pinned = Key(*signer);
    // Copying the pinned id over bytes 2-9 makes the key lookup succeed, so the refusal has to
    // come from the signature check itself.
    std::copy(pinned.keyId.begin(), pinned.keyId.end(), bytes.begin() + 2);
    lines[1] = Encode(bytes);
    EXPECT_EQ(Check(Join(lines)), VerifyResult::DoesNotMatch);

    // Any one of several pinned keys will do, and the facts name the one that signed.
    const std::vector<PublicKey> both = {Key(*signer), Key(*other)};
    SignedFacts facts;
    EXPECT_EQ(Mirev::Signature::Verify(Bytes(kContent), byOther, both, "patchlist_all.txt", &facts), VerifyResult::Ok);
    EXPECT_EQ(facts.keyId, other->KeyId());
    // SignList() with its defaults signs with `signer`; `facts` is reused, so this call must
    // overwrite the keyId left by the one before.
    EXPECT_EQ(Mirev::Signature::Verify(Bytes(kContent), SignList(), both, "patchlist_all.txt", &facts),
              VerifyResult::Ok);
    EXPECT_EQ(facts.keyId, signer->KeyId());
}

TEST_F(Minisign, SignatureOfAnotherFileIsRefused)
{
    // A signed list offered under another list's name, with its own signature.
    EXPECT_EQ(Check(SignList(), "launcherlist.txt"), VerifyResult::WrongFileName);
    EXPECT_EQ(Check(SignList(), "patches/launcherlist.txt"), VerifyResult::WrongFileName);
    EXPECT_EQ(Check(SignList(), "PATCHLIST_ALL.TXT"), VerifyResult::WrongFileName);
    EXPECT_EQ(Check(SignList(), "patchlist_all.txt.minisig"), VerifyResult::WrongFileName);
}

TEST_F(Minisign, TrustedCommentMustNameTimestampAndFile)
{
    struct Case {
        const char* comment;
        VerifyResult expected;
    };
    // The timestamp must come first as plain digits with no sign or blank, and fit the range:
    // twenty nines overflow a signed 64-bit value. "file:" must follow after a tab, be non-empty
    // and end the comment, save an optional "\thashed". A space instead of the tab leaves the
    // digits unterminated, so it is read as a bad timestamp.
    const Case cases[] = {
        {"timestamp:1797196180\tfile:patchlist_all.txt", VerifyResult::Ok},
        {"timestamp:1797196180\tfile:patchlist_all.txt\thashed", VerifyResult::Ok},
        {"timestamp:1797196180\tfile:patches/patchlist_all.txt", VerifyResult::Ok},
        {"file:patchlist_all.txt\ttimestamp:1797196180", VerifyResult::NoTimestamp},
        {"timestamp:\tfile:patchlist_all.txt", VerifyResult::NoTimestamp},
        {"timestamp:-5\tfile:patchlist_all.txt", VerifyResult::NoTimestamp},
        {"timestamp:17971x\tfile:patchlist_all.txt", VerifyResult::NoTimestamp},
        {"timestamp:99999999999999999999\tfile:patchlist_all.txt", VerifyResult::NoTimestamp},
        {"timestamp: 1797196180\tfile:patchlist_all.txt", VerifyResult::NoTimestamp},
        {"signed by the publisher", VerifyResult::NoTimestamp},
        {"timestamp:1797196180", VerifyResult::WrongFileName},
        {"timestamp:1797196180\tfile:", VerifyResult::WrongFileName},
        {"timestamp:1797196180\tfile:patchlist_all.txt\textra", VerifyResult::WrongFileName},
        {"timestamp:1797196180 file:patchlist_all.txt", VerifyResult::NoTimestamp},
    };
    for (const Case& c : cases) {
        SignedFacts facts;
        EXPECT_EQ(Check(SignList(MinisignSigner::Form::Prehashed, c.comment), "patchlist_all.txt", kContent, &facts),
                  c.expected)
            << c.comment;
        if (c.expected == VerifyResult::Ok) {
            // Only accepted comments are checked for the parsed value.
            EXPECT_EQ(facts.timestamp, 1797196180);
        }
    }
}

TEST_F(Minisign, MalformedSignatureFilesAreRefused)
{
    const std::string minisig = SignList();
    const std::vector<std::string> good = Lines(minisig);
    // Swaps one line of the good signature and rejoins with '\n', so each case differs from a
    // valid file in one place.
    auto with = [&](size_t index, const std::string& line) {
        std::vector<std::string> lines = good;
        lines[index] = line;
        return Join(lines);
    };
    struct Case {
        const char* what;
        std::string text;
        VerifyResult expected;
    };
    // Only an empty text counts as Missing; everything else is Malformed. minisig already ends
    // with '\n', so the extra one makes an empty fifth line. "Padding missing" drops the two '='
    // of the global signature line. Fifty-six base64 characters decode to 42 bytes, far short of a
    // global signature. 1 << 20 appends 1048576 bytes.
    const Case cases[] = {
        {"empty", "", VerifyResult::Missing},
        {"blank line", "\n", VerifyResult::Malformed},
        {"an HTML error page", "<html><body>404 Not Found</body></html>\n", VerifyResult::Malformed},
        {"a character outside base64", with(1, good[1].substr(0, 50) + "*" + good[1].substr(51)),
         VerifyResult::Malformed},
        {"URL-safe base64", with(1, good[1].substr(0, 50) + "-" + good[1].substr(51)), VerifyResult::Malformed},
        {"a byte above 0x7F in the base64", with(1, good[1].substr(0, 50) + "\x9c" + good[1].substr(51)),
         VerifyResult::Malformed},
        {"padding missing", with(3, good[3].substr(0, good[3].size() - 2)), VerifyResult::Malformed},
        // The last character before the padding carries bits no byte uses.
        {"unused bits set", with(3, SetUnusedBit(good[3])), VerifyResult::Malformed},
        {"unused bits set in the signature line", with(1, SetUnusedBit(good[1])), VerifyResult::Malformed},
        {"algorithm \"ed\"", with(1, WithAlgorithm(good[1], "ed")), VerifyResult::Malformed},
        {"algorithm \"EE\"", with(1, WithAlgorithm(good[1], "EE")), VerifyResult::Malformed},
        {"signature line cut short", with(1, good[1].substr(0, 96)), VerifyResult::Malformed},
        {"signature line too long", with(1, good[1] + "AAAA"), VerifyResult::Malformed},
        {"global signature of a key's length", with(3, good[1].substr(0, 56)), VerifyResult::Malformed},
        {"blank around the signature", with(1, " " + good[1]), VerifyResult::Malformed},
        {"three lines", Join({good[0], good[1], good[2]}), VerifyResult::Malformed},
        {"a fifth line", minisig + "\n", VerifyResult::Malformed},
        {"lines in another order", Join({good[0], good[2], good[1], good[3]}), VerifyResult::Malformed},
        {"no untrusted comment prefix", with(0, "comment: " + good[0]), VerifyResult::Malformed},
        {"no trusted comment prefix", with(2, good[2].substr(8)), VerifyResult::Malformed},
        {"a NUL byte", with(0, good[0] + std::string(1, '\0')), VerifyResult::Malformed},
        {"a control character in the trusted comment", with(2, good[2] + "\x1b[2J"), VerifyResult::Malformed},
        {"a lone CR in a line", with(0, "untrusted comment: a\rb"), VerifyResult::Malformed},
        {"an untrusted comment of 2 KiB", with(0, good[0] + std::string(2048, 'x')), VerifyResult::Malformed},
        {"1 MiB", minisig + std::string(1 << 20, 'x'), VerifyResult::Malformed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check(c.text), c.expected) << c.what;
}

TEST_F(Minisign, PublicKeysParseFromTheirLineAndFromAPubFile)
{
    std::string error;
    const auto fromLine = ParsePublicKey(signer->PublicKey(), &error);
    ASSERT_TRUE(fromLine) << error;
    // The .pub file as minisign wrote it, comment line included.
    const std::string pubFile = ReadWholeFile(signer->PublicKeyPath());
    // The file, its CRLF spelling, the bare line with a newline, and the line with blanks around
    // it must all give the same key.
    for (const std::string& text : {pubFile, Join(Lines(pubFile), "\r\n"), signer->PublicKey() + "\n",
                                    "  " + signer->PublicKey() + " "}) {
        const auto key = ParsePublicKey(text, &error);
        ASSERT_TRUE(key) << text << ": " << error;
        EXPECT_EQ(key->key, fromLine->key);
        EXPECT_EQ(key->keyId, fromLine->keyId);
    }
    EXPECT_EQ(fromLine->KeyIdText(), signer->KeyId());
    EXPECT_EQ(fromLine->KeyText(), signer->PublicKey());
    // minisign shows the id as a number: no leading zeros.
    PublicKey small = *fromLine;
    // The id bytes are read as a little-endian number, so {0x0A, 0x01, 0, ...} is 0x010A and
    // prints as "10A": upper-case hex with no leading zeros.
    small.keyId = {0x0A, 0x01, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(small.KeyIdText(), "10A");
    small.keyId = {};
    EXPECT_EQ(small.KeyIdText(), "0");

    const std::string line = signer->PublicKey();
    const std::string signatureLine = Lines(SignList())[1];
    // Each must be refused: too short or too long, a stray '=', a changed algorithm, two bytes of
    // UTF-8 in place of two characters, a signature or secret-key line, two keys, a comment with
    // no "untrusted comment:" prefix, a NUL, and the whole secret key file.
    for (const std::string& text : {
             std::string(), line.substr(0, 55), line + "A", line + "=", WithAlgorithm(line, "ED"),
             line.substr(0, 30) + "\xc3\xa9" + line.substr(32),
             signatureLine, Lines(ReadWholeFile(signer->SecretKeyPath()))[1], line + "\n" + line,
             "comment\n" + line, line + std::string(1, '\0'), ReadWholeFile(signer->SecretKeyPath())}) {
        // The error is cleared first, so every refusal must set it afresh; each text is tried
        // without and with an error string.
        error.clear();
        EXPECT_FALSE(ParsePublicKey(text)) << text;
        EXPECT_FALSE(ParsePublicKey(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST_F(Minisign, SeveralKeysParseFromOneText)
{
    const std::string a = signer->PublicKey();
    const std::string b = other->PublicKey();
    // Commas, blanks, tabs, CRLF, blank lines and two whole .pub files one after the other all
    // separate keys, and the keys keep their order.
    for (const std::string& text : {a + "," + b, a + ", " + b, a + "\n" + b + "\n", " " + a + "\r\n\r\n" + b + "\t",
                                    ReadWholeFile(signer->PublicKeyPath()) + ReadWholeFile(other->PublicKeyPath())}) {
        std::string error;
        const std::vector<PublicKey> keys = ParsePublicKeys(text, &error);
        ASSERT_EQ(keys.size(), 2u) << text << ": " << error;
        EXPECT_EQ(keys[0].KeyIdText(), signer->KeyId());
        EXPECT_EQ(keys[1].KeyIdText(), other->KeyId());
    }
    // One bad part empties the whole result rather than returning the good keys: b.substr(1) drops
    // the first character of the second key, and ';' is no separator.
    for (const std::string& text : {std::string(), std::string(" ,\n"), a + "," + b.substr(1), a + ";" + b}) {
        std::string error;
        EXPECT_TRUE(ParsePublicKeys(text, &error).empty()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}
