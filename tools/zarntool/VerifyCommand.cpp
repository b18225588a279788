/*
 * Checks a file's minisign signature for the verify subcommand. RunVerify collects one or more
 * public keys and a single FILE, reads FILE whole and FILE.minisig under a size cap, and passes
 * both to Signature::Verify together with FILE's name as given. On success it prints the facts the
 * signature covers, with the timestamp shown by UtcTime. On refusal it adds a detail for malformed
 * signatures or unknown keys and exits with failure.
 */
#include "VerifyCommand.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <span>

#include "ExitCodes.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "signature/Minisign.h"

namespace zarntool {
namespace {

namespace Signature = Mirev::Signature;

// The whole file, or at most `limit` bytes when given; nothing when it
// cannot be opened or read.
std::optional<std::string> ReadBytes(const std::string& path, uint64_t limit = UINT64_MAX)
{
    // Reads in chunks at the offset already collected. A read error discards everything read so
    // far, and a file longer than `limit` is cut to `limit` bytes without notice, so callers learn
    // of the excess only from the size.
    const platform::File file = platform::File::Open(path, platform::File::Mode::ReadExisting);
    if (!file.IsOpen())
        return std::nullopt;
    std::string bytes;
    // A 64 KiB stack buffer, so each ReadAt asks for at most 65536 bytes.
    char buffer[65536];
    while (bytes.size() < limit) {
        const uint64_t wanted = std::min<uint64_t>(sizeof buffer, limit - bytes.size());
        const int64_t read = file.ReadAt(buffer, wanted, bytes.size());
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(read));
    }
    return bytes;
}

int UsageError(const char* message)
{
    std::fprintf(stderr, "zarntool verify: %s\n", message);
    return kExitUsage;
}

// gmtime_r is POSIX. Zero gives "1970-01-01 00:00:00 UTC", and a time it cannot convert or format
// gives "?".
std::string UtcTime(int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32];
    if (!gmtime_r(&time, &parts) || !std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts))
        return "?";
    return text;
}

}  // namespace

int RunVerify(const std::vector<std::string>& arguments)
{
    std::string file;
    std::vector<Signature::PublicKey> keys;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Each --key or --key-file adds one key, and Verify accepts a signature made by any one of
        // them.
        if (argument == "--key" || argument == "--key-file") {
            if (i + 1 == arguments.size())
                return UsageError((argument + " needs a value").c_str());
            std::string text = arguments[++i];
            if (argument == "--key-file") {
                // Reads at most 4097 bytes, so a large file given by mistake is never loaded
                // whole.
                const std::optional<std::string> read = ReadBytes(text, 4097);
                if (!read) {
                    std::fprintf(stderr, "zarntool verify: cannot read %s: %s\n", text.c_str(),
                                 platform::ErrorText(platform::LastError()).c_str());
                    return kExitFailure;
                }
                text = *read;
            }
            std::string error;
            const std::optional<Signature::PublicKey> key = Signature::ParsePublicKey(text, &error);
            // The message names the argument as typed (the path for --key-file, the key text for
            // --key) and exits with kExitUsage rather than kExitFailure.
            if (!key) {
                std::fprintf(stderr, "zarntool verify: %s is not a minisign public key: %s\n",
                             arguments[i].c_str(), error.c_str());
                return kExitUsage;
            }
            keys.push_back(*key);
        } else if (argument.starts_with("-") && argument.size() > 1) {
            return UsageError(("unknown option " + argument).c_str());
        } else if (file.empty()) {
            file = argument;
        } else {
            return UsageError("expected one FILE");
        }
    }
    if (file.empty())
        return UsageError("expected FILE");
    if (keys.empty())
        return UsageError("give the pinned key with --key PUBKEY or --key-file FILE.pub");

    const std::optional<std::string> content = ReadBytes(file);
    if (!content) {
        std::fprintf(stderr, "zarntool verify: cannot read %s: %s\n", file.c_str(),
                     platform::ErrorText(platform::LastError()).c_str());
        return kExitFailure;
    }
    // A missing signature file is a missing signature, as an empty answer is
    // to the launcher; one byte over the cap is enough to refuse it.
    const std::string signaturePath = file + ".minisig";
    const std::string minisig = ReadBytes(signaturePath, Signature::kMaxSignatureFileSize + 1).value_or("");
    // A byte view over `content`, which lives until the function returns, so the view stays valid
    // for the Verify call.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(content->data()), content->size());
    Signature::SignedFacts facts;
    // The name passed here is FILE as typed, directories included, and it is what Verify compares
    // with the signed name.
    const Signature::VerifyResult result = Signature::Verify(bytes, minisig, keys, file, &facts);
    if (result != Signature::VerifyResult::Ok) {
        std::string detail;
        if (result == Signature::VerifyResult::Malformed) {
            // Parses again only to obtain the error text for the message.
            Signature::ParseSignatureFile(minisig, &detail);
        } else if (result == Signature::VerifyResult::UnknownKey) {
            Signature::PublicKey signer;
            // The default PublicKey serves only to format the signer's key ID through KeyIdText.
            signer.keyId = Signature::ParseSignatureFile(minisig)->keyId;
            detail = "key " + signer.KeyIdText();
        }
        // Layout: "FILE: RESULT: DETAIL (FILE.minisig)", with the ": DETAIL" part left out when
        // there is no detail.
        std::fprintf(stderr, "%s: %s%s%s (%s)\n", file.c_str(), Signature::VerifyResultText(result),
                     detail.empty() ? "" : ": ", detail.c_str(), signaturePath.c_str());
        return kExitFailure;
    }
    // The timestamp is shown both as UTC text and as the raw number; the cast to long long matches
    // %lld.
    std::printf("%s: %s\n  key %s\n  file %s\n  signed %s (timestamp %lld)\n", file.c_str(),
                Signature::VerifyResultText(result), facts.keyId.c_str(), facts.fileName.c_str(),
                UtcTime(facts.timestamp).c_str(), static_cast<long long>(facts.timestamp));
    return kExitSuccess;
}

}  // namespace zarntool
