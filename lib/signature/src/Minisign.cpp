/*
 * Reads minisign public keys and ".minisig" signature files with libsodium, and verifies content
 * against pinned keys. Parsing is strict: base64 must have exactly one spelling, lines split at LF
 * with any CR dropped, comment lines may hold no control character but tab, and sizes are capped
 * before any splitting. Verify parses the signature file and picks the pinned key with the same
 * key id. It checks the signature over the content (or over its BLAKE2b-512 digest for "ED"), then
 * the global signature over signature plus trusted comment, and only then reads the comment's
 * timestamp and file name. Key and signature-file parsing first make sure libsodium is
 * initialized.
 */
#include "signature/Minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace Mirev::Signature {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kTimestampField = "timestamp:";
constexpr std::string_view kFileField = "\tfile:";
constexpr std::string_view kHashedField = "\thashed";
// minisign's own limit for a comment; the signature file's cap bounds the rest.
constexpr size_t kMaxCommentLine = 1024;
// Caps key text, checked before the lines are split.
constexpr size_t kMaxKeyText = 4096;

// Base64 of a key (2 + 8 + 32 bytes) and of a signature line (2 + 8 + 64 bytes).
constexpr size_t kKeyBytes = 42;
// Their base64 spellings are 56 and 100 characters, and DecodeBase64 accepts no other length.
constexpr size_t kSignatureBytes = 74;

// Always returns false; the callers here that return optionals ignore the result and return
// nullopt themselves.
bool Fail(std::string* error, const char* why)
{
    if (error)
        *error = why;
    return false;
}

bool Initialized()
{
    // Thread-safe and cheap after the first call; only a broken system fails it.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Only the standard alphabet is accepted; '=' and every other character give -1, so the decoder
// refuses them.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Strict standard base64 with padding: exactly `size` bytes, nothing around
// them, unused bits zero, so every value has one spelling. Our own reading:
// libsodium 1.0.18 takes bytes above 0x7F for letters.
bool DecodeBase64(std::string_view text, uint8_t* out, size_t size)
{
    // For example, 42 bytes need no padding and 56 characters, 74 bytes need one "=" and 100
    // characters, and 64 bytes need "==" and 88 characters.
    const size_t padding = (3 - size % 3) % 3;
    // string_view("==", padding) requires exactly the last `padding` characters to be '='; any
    // other '=' fails later, because Base64Value refuses it.
    if (text.size() != (size + 2) / 3 * 4 || !text.ends_with(std::string_view("==", padding)))
        return false;
    text.remove_suffix(padding);
    uint32_t bits = 0;
    int count = 0;
    size_t written = 0;
    for (const char c : text) {
        const int value = Base64Value(c);
        if (value < 0)
            return false;
        // Only the low 16 bits are kept; at most 13 pending bits are ever needed, so nothing
        // unread is lost.
        bits = (bits << 6 | static_cast<uint32_t>(value)) & 0xFFFF;
        count += 6;
        if (count >= 8) {
            count -= 8;
            // Emits a byte whenever 8 bits are pending, leaving `count` unread bits at the low end
            // of `bits`.
            out[written++] = static_cast<uint8_t>(bits >> count);
        }
    }
    // The leftover bits of the last character must be zero, so "QQ==" decodes to one byte while
    // "QR==", which differs only in those bits, is refused.
    return written == size && (bits & ((1u << count) - 1)) == 0;
}

std::string EncodeBase64(const uint8_t* data, size_t size)
{
    // Uses the original variant with padding, the alphabet DecodeBase64 reads, so the text KeyText
    // produces parses back.
    std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();  // the terminating NUL
    return text;
}

// Comment lines carry text: tabs, but no other control character.
bool IsCommentText(std::string_view text)
{
    // Rejects bytes below 0x20 other than tab, as well as DEL; bytes from 0x80 up pass, so UTF-8
    // text is allowed.
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
}

// Splits at LF, each line without its CR; a final line break adds no line.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    // For example, "a\r\nb\n" gives "a" and "b", "a\n\nb" keeps the empty middle line, and a lone
    // "\n" gives one empty line.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

std::string_view BaseName(std::string_view path)
{
    // Either slash ends a folder: "patches\\x.txt" and "patches/x.txt" both give "x.txt".
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<PublicKey> DecodeKeyLine(std::string_view line, std::string* error)
{
    uint8_t bytes[kKeyBytes];
    // The 42 decoded bytes are the two algorithm bytes, the key id and then the 32-byte key, the
    // layout KeyText writes back.
    if (!DecodeBase64(line, bytes, sizeof bytes)) {
        Fail(error, "the key is not the base64 of a minisign public key");
        return std::nullopt;
    }
    if (bytes[0] != 'E' || bytes[1] != 'd') {
        Fail(error, "the key is not an Ed25519 key");
        return std::nullopt;
    }
    PublicKey key;
    std::copy_n(bytes + 2, key.keyId.size(), key.keyId.begin());
    std::copy_n(bytes + 2 + key.keyId.size(), key.key.size(), key.key.begin());
    return key;
}

bool VerifyEd25519(const uint8_t* signature, const uint8_t* message, size_t size, const PublicKey& key)
{
    static const uint8_t kNothing = 0;
    // An empty message may come with a null pointer, so a static byte gives libsodium a valid
    // address; with size 0 it is never read.
    return crypto_sign_verify_detached(signature, size ? message : &kNothing, size, key.key.data()) == 0;
}

}  // namespace

std::string PublicKey::KeyIdText() const
{
    // minisign prints the id as a little-endian number, without leading zeros.
    uint64_t id = 0;
    // Walking from the last byte to the first makes the last byte the most significant: id bytes
    // {0x01, 0, ..., 0} give "1", and {0, ..., 0, 0x10} give "1000000000000000".
    for (auto byte = keyId.rbegin(); byte != keyId.rend(); ++byte)
        id = id << 8 | *byte;
    // Room for 16 hex digits plus the NUL.
    char text[17];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(id));
    return text;
}

std::string PublicKey::KeyText() const
{
    // The rest of the array starts zeroed and is then filled with the id and the key.
    uint8_t bytes[kKeyBytes] = {'E', 'd'};
    std::copy(keyId.begin(), keyId.end(), bytes + 2);
    std::copy(key.begin(), key.end(), bytes + 2 + keyId.size());
    return EncodeBase64(bytes, sizeof bytes);
}

std::optional<PublicKey> ParsePublicKey(std::string_view text, std::string* error)
{
    if (!Initialized()) {
        Fail(error, "libsodium could not start");
        return std::nullopt;
    }
    if (text.size() > kMaxKeyText || text.find('\0') != std::string_view::npos) {
        Fail(error, "the key text is not a minisign public key");
        return std::nullopt;
    }
    std::vector<std::string_view> lines = SplitLines(text);
    // A comment line is dropped only when exactly one line follows it; a comment alone or three
    // lines fail below.
    if (lines.size() == 2 && lines[0].starts_with(kUntrustedPrefix) && lines[0].size() <= kMaxCommentLine &&
        IsCommentText(lines[0])) {
        lines.erase(lines.begin());
    }
    if (lines.size() != 1) {
        Fail(error, "expected one key line, or a .pub file of a comment line and a key line");
        return std::nullopt;
    }
    std::string_view line = lines[0];
    // Spaces and tabs around the key are trimmed; SplitLines has already dropped a trailing CR.
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return DecodeKeyLine(line, error);
}

std::vector<PublicKey> ParsePublicKeys(std::string_view text, std::string* error)
{
    std::vector<PublicKey> keys;
    if (text.size() > kMaxKeyText || text.find('\0') != std::string_view::npos) {
        Fail(error, "the key list is not a list of minisign public keys");
        return keys;
    }
    if (!Initialized()) {
        Fail(error, "libsodium could not start");
        return keys;
    }
    // Every line that starts with the untrusted prefix is skipped, whatever it holds; the length
    // and character checks of ParsePublicKey do not apply here.
    for (const std::string_view line : SplitLines(text)) {
        // A .pub file's comment may stand among the keys.
        if (line.starts_with(kUntrustedPrefix))
            continue;
        size_t start = 0;
        while (start < line.size()) {
            // Each comma, space or tab ends a piece; runs of separators give empty pieces, which
            // are skipped, so "A, B" yields two keys.
            const size_t end = std::min(line.find_first_of(", \t", start), line.size());
            if (end > start) {
                const std::optional<PublicKey> key = DecodeKeyLine(line.substr(start, end - start), error);
                // One bad piece discards all keys; DecodeKeyLine has already set `error`.
                if (!key)
                    return {};
                keys.push_back(*key);
            }
            start = end + 1;
        }
    }
    // Text that holds no keys also gives an empty result, and only then is the error "no key".
    if (keys.empty())
        Fail(error, "no key");
    return keys;
}

const char* VerifyResultText(VerifyResult result)
{
    switch (result) {
    case VerifyResult::Ok:
        return "signature valid";
    case VerifyResult::Missing:
        return "signature missing";
    case VerifyResult::Malformed:
        return "signature malformed";
    case VerifyResult::UnknownKey:
        return "signed by a key that is not pinned";
    case VerifyResult::DoesNotMatch:
        return "signature does not match";
    case VerifyResult::WrongFileName:
        return "signature is for another file";
    case VerifyResult::NoTimestamp:
        return "signature carries no timestamp";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "signature not checked";
}

std::optional<SignatureFile> ParseSignatureFile(std::string_view text, std::string* error)
{
    if (!Initialized()) {
        Fail(error, "libsodium could not start");
        return std::nullopt;
    }
    // The size cap and the NUL check come before splitting, so oversized input is refused unread.
    if (text.size() > kMaxSignatureFileSize) {
        Fail(error, "larger than a signature file can be");
        return std::nullopt;
    }
    if (text.find('\0') != std::string_view::npos) {
        Fail(error, "holds a NUL byte");
        return std::nullopt;
    }
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.size() != 4) {
        Fail(error, "not four lines");
        return std::nullopt;
    }
    if (!lines[0].starts_with(kUntrustedPrefix) || lines[0].size() > kMaxCommentLine || !IsCommentText(lines[0])) {
        Fail(error, "the first line is not an untrusted comment");
        return std::nullopt;
    }
    uint8_t bytes[kSignatureBytes];
    if (!DecodeBase64(lines[1], bytes, sizeof bytes)) {
        Fail(error, "the second line is not the base64 of a signature");
        return std::nullopt;
    }
    SignatureFile file;
    // The first two decoded bytes name the algorithm: "Ed" signs the content itself, "ED" its
    // BLAKE2b-512 digest.
    if (bytes[0] == 'E' && bytes[1] == 'd') {
        file.prehashed = false;
    } else if (bytes[0] == 'E' && bytes[1] == 'D') {
        file.prehashed = true;
    } else {
        Fail(error, "unknown signature algorithm");
        return std::nullopt;
    }
    std::copy_n(bytes + 2, file.keyId.size(), file.keyId.begin());
    std::copy_n(bytes + 2 + file.keyId.size(), file.signature.size(), file.signature.begin());
    if (!lines[2].starts_with(kTrustedPrefix) || lines[2].size() > kMaxCommentLine || !IsCommentText(lines[2])) {
        Fail(error, "the third line is not a trusted comment");
        return std::nullopt;
    }
    // The prefix is removed; IsCommentText has already ensured that no CR, LF or NUL remains.
    file.trustedComment = lines[2].substr(kTrustedPrefix.size());
    if (!DecodeBase64(lines[3], file.globalSignature.data(), file.globalSignature.size())) {
        Fail(error, "the fourth line is not the base64 of a global signature");
        return std::nullopt;
    }
    return file;
}

VerifyResult ParseTrustedComment(std::string_view comment, int64_t* timestamp, std::string* fileName)
{
    if (!comment.starts_with(kTimestampField))
        return VerifyResult::NoTimestamp;
    comment.remove_prefix(kTimestampField.size());
    // For example, "timestamp:1234\tfile:a.txt\thashed" gives 1234 and "a.txt"; "timestamp:12x"
    // fails with NoTimestamp, and "timestamp:12" alone fails with WrongFileName.
    const size_t digits = std::min(comment.find_first_not_of("0123456789"), comment.size());
    // 18 digits always fit an int64_t; a longer number is no timestamp anyone wrote.
    if (digits == 0 || digits > 18)
        return VerifyResult::NoTimestamp;
    int64_t seconds = 0;
    for (size_t i = 0; i < digits; ++i)
        seconds = seconds * 10 + (comment[i] - '0');
    comment.remove_prefix(digits);
    if (!comment.empty() && comment.front() != '\t')
        return VerifyResult::NoTimestamp;
    if (!comment.starts_with(kFileField))
        return VerifyResult::WrongFileName;
    comment.remove_prefix(kFileField.size());
    // Only one "\thashed" is removed from the end; any other tab left in the name makes the result
    // WrongFileName.
    if (comment.ends_with(kHashedField))
        comment.remove_suffix(kHashedField.size());
    if (comment.empty() || comment.find('\t') != std::string_view::npos)
        return VerifyResult::WrongFileName;
    // The outputs are written only on Ok, and null pointers skip them.
    if (timestamp)
        *timestamp = seconds;
    if (fileName)
        *fileName = comment;
    return VerifyResult::Ok;
}

VerifyResult Verify(std::span<const uint8_t> content, std::string_view minisig, std::span<const PublicKey> keys,
                    std::string_view expectedFileName, SignedFacts* facts)
{
    if (minisig.empty())
        return VerifyResult::Missing;
    const std::optional<SignatureFile> file = ParseSignatureFile(minisig);
    if (!file)
        return VerifyResult::Malformed;
    // The key is chosen by key id alone; the first pinned key with that id is the one whose
    // signature must hold.
    const auto key = std::find_if(keys.begin(), keys.end(), [&](const PublicKey& k) { return k.keyId == file->keyId; });
    if (key == keys.end())
        return VerifyResult::UnknownKey;

    bool matches = false;
    if (file->prehashed) {
        // crypto_generichash_BYTES_MAX is 64, so this is the BLAKE2b-512 digest that the "ED" form
        // signs.
        uint8_t digest[crypto_generichash_BYTES_MAX];
        static const uint8_t kNothing = 0;
        // The same empty-content pointer guard as in VerifyEd25519.
        crypto_generichash(digest, sizeof digest, content.empty() ? &kNothing : content.data(), content.size(),
                           nullptr, 0);
        matches = VerifyEd25519(file->signature.data(), digest, sizeof digest, *key);
    } else {
        matches = VerifyEd25519(file->signature.data(), content.data(), content.size(), *key);
    }
    if (!matches)
        return VerifyResult::DoesNotMatch;
    // The global signature covers the 64 signature bytes followed by the trusted comment's text,
    // so changing the comment breaks it even when the content signature holds.
    std::vector<uint8_t> global(file->signature.begin(), file->signature.end());
    global.insert(global.end(), file->trustedComment.begin(), file->trustedComment.end());
    if (!VerifyEd25519(file->globalSignature.data(), global.data(), global.size(), *key))
        return VerifyResult::DoesNotMatch;

    // Only now is the comment the signer's word.
    int64_t timestamp = 0;
    std::string fileName;
    const VerifyResult comment = ParseTrustedComment(file->trustedComment, &timestamp, &fileName);
    if (comment != VerifyResult::Ok)
        return comment;
    // Only final path components are compared, so an expected "patches/b.txt" matches a comment
    // that names "b.txt".
    if (!expectedFileName.empty() && BaseName(fileName) != BaseName(expectedFileName))
        return VerifyResult::WrongFileName;
    if (facts) {
        facts->timestamp = timestamp;
        facts->fileName = std::move(fileName);
        facts->trustedComment = file->trustedComment;
        facts->keyId = key->KeyIdText();
    }
    return VerifyResult::Ok;
}

}  // namespace Mirev::Signature
