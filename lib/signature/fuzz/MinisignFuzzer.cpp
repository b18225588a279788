// Signature files and pinned keys come from servers and deployment files: any
// bytes must parse to the one spelling they were made from, or be refused,
// and never verify unless a real signature by the pinned key is among them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "signature/Minisign.h"

using namespace Mirev::Signature;

namespace {

// The seeds' signatures were made over this content by this key, whose
// secret half was thrown away.
constexpr std::string_view kContent = "data/a.dat\t12\t0123456789abcdef0123456789abcdef\r\n";
constexpr std::string_view kKey = "RWRaMvWeZwR8URpTdKVOPw6HjbmO7KbiMRXOwxTK1qDzFZBez1k+RTGl";

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Base64 has one spelling per value, so a key that parses is in the text
    // as its own KeyText().
    if (const auto key = ParsePublicKey(text)) {
        Require(Contains(text, key->KeyText()));
        const auto again = ParsePublicKey(key->KeyText());
        Require(again && again->key == key->key && again->keyId == key->keyId);
    }
    for (const PublicKey& key : ParsePublicKeys(text))
        Require(Contains(text, key.KeyText()));

    if (const auto file = ParseSignatureFile(text)) {
        Require(size <= kMaxSignatureFileSize);
        Require(Contains(text, "\ntrusted comment: " + file->trustedComment));
        for (const char c : file->trustedComment)
            Require(c != '\n' && c != '\r' && c != '\0');
    }

    int64_t timestamp = -1;
    std::string fileName;
    if (ParseTrustedComment(text, &timestamp, &fileName) == VerifyResult::Ok) {
        Require(timestamp >= 0 && !fileName.empty() && !Contains(fileName, "\t"));
        Require(text.starts_with("timestamp:") && Contains(text, "\tfile:" + fileName));
    }

    const std::vector<PublicKey> keys = {*ParsePublicKey(kKey)};
    const std::span<const uint8_t> content(reinterpret_cast<const uint8_t*>(kContent.data()), kContent.size());
    SignedFacts facts;
    const VerifyResult result = Verify(content, text, keys, "patches/patchlist_all.txt", &facts);
    if (result == VerifyResult::Ok) {
        // Only the seeds' signed comments can get here.
        Require(facts.timestamp == 1797197111 && facts.keyId == "517C04679EF5325A");
        Require(facts.fileName == "patchlist_all.txt");
    } else {
        Require(facts.fileName.empty() && facts.keyId.empty());
    }
    Require(Verify(content, text, {}, "patchlist_all.txt") != VerifyResult::Ok);
    return 0;
}
