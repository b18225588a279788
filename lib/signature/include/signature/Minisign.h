#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Mirev::Signature {

// A minisign public key: the key id and the Ed25519 key, as `minisign -G`
// prints them in base64 ("RW..." line).
struct PublicKey {
    std::array<uint8_t, 8> keyId{};
    std::array<uint8_t, 32> key{};

    // The key id as minisign shows it ("E98D6C15A3BCF36E").
    std::string KeyIdText() const;
};

// Accepts the base64 key line alone or a whole ".pub" file (its untrusted
// comment line is skipped). Empty on anything else; `error` says why.
std::optional<PublicKey> ParsePublicKey(std::string_view text, std::string* error = nullptr);

// Several keys in one text: separated by commas, spaces or line breaks.
// Empty with `error` set when any one of them is malformed.
std::vector<PublicKey> ParsePublicKeys(std::string_view text, std::string* error = nullptr);

enum class VerifyResult {
    Ok,
    Missing,         // no signature text at all
    Malformed,       // not a minisign signature file
    UnknownKey,      // signed by a key that is not pinned
    DoesNotMatch,    // the file or the trusted comment was changed
    WrongFileName,   // the trusted comment names another file
    NoTimestamp,     // the trusted comment carries no usable timestamp
};

const char* VerifyResultText(VerifyResult result);

// What a valid signature vouches for, from its trusted comment
// ("timestamp:<seconds>\tfile:<name>[\thashed]", minisign's default).
struct SignedFacts {
    int64_t timestamp = 0;
    std::string fileName;
    std::string trustedComment;
    std::string keyId;  // KeyIdText() of the key that signed
};

// Checks `minisig` (the ".minisig" file's text) over `content` with any of
// `keys`: both the legacy "Ed" and the prehashed "ED" (BLAKE2b-512) forms,
// and the global signature over the trusted comment. `expectedFileName`,
// when not empty, must equal the trusted comment's file name (compared
// without folders). Facts are filled only on Ok.
VerifyResult Verify(std::span<const uint8_t> content, std::string_view minisig, std::span<const PublicKey> keys,
                    std::string_view expectedFileName, SignedFacts* facts = nullptr);

}  // namespace Mirev::Signature
