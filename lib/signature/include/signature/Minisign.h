#pragma once

#include <array>
#include <cstddef>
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
    // The base64 line ("RW..."), as ParsePublicKey reads it.
    std::string KeyText() const;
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

// A ".minisig" file is a few hundred bytes; anything above this is refused
// unread, so callers can cap its download at the same size.
inline constexpr size_t kMaxSignatureFileSize = 4096;

// The parts of a ".minisig" file, before any of its signatures is checked.
struct SignatureFile {
    bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 of the file
    std::array<uint8_t, 8> keyId{};
    std::array<uint8_t, 64> signature{};
    std::string trustedComment;  // without "trusted comment: "
    std::array<uint8_t, 64> globalSignature{};
};

// Four lines (untrusted comment, signature, trusted comment, global
// signature), LF or CRLF, a final line break optional. Empty on anything
// else; `error` says why.
std::optional<SignatureFile> ParseSignatureFile(std::string_view text, std::string* error = nullptr);

// Reads "timestamp:<seconds>\tfile:<name>[\thashed]". Returns Ok,
// NoTimestamp (no such timestamp first) or WrongFileName (no file name).
VerifyResult ParseTrustedComment(std::string_view comment, int64_t* timestamp, std::string* fileName);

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
