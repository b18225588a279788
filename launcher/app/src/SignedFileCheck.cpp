/*
 * Checks downloaded files against a detached signature fetched from the file's own URL, with a
 * suffix inserted before any query, using public keys pinned at construction. With no key text the
 * check is off and every call passes; key text that fails to parse makes every file refused. Check
 * fetches the signature, CheckFile reads the file from disk first, and both end in
 * CheckWithSignature. That method verifies, then asks the accepted-signature store in
 * storeDirectory_ to reject a timestamp older than one already accepted. RequireSignedList
 * installs CheckFile as a downloader's or patch engine's list check by reference, so the check
 * must outlive them.
 */
#include "app/SignedFileCheck.h"

#include <algorithm>

#include "app/AcceptedSignatures.h"
#include "foundation/Stream/FileContents.h"
#include "host/NumberedError.h"
#include "http/HttpAccess.h"
#include "http/ListDownloadManager.h"
#include "patch/PatchManager.h"

namespace {

constexpr int kSynchronous = 0;
constexpr int kTimeoutMs = 30000;
constexpr int kDeadlineMs = 60000;
constexpr uint32_t kBufferSize = 4096;
constexpr int kNotFound = 404;

// Cuts at the first '?' or '#'; with neither, find_first_of gives npos and substr keeps the whole
// string.
std::string WithoutQuery(const std::string& url)
{
    return url.substr(0, url.find_first_of("?#"));
}

std::span<const uint8_t> BytesOf(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

SignedFileCheck::SignedFileCheck(const std::string& keyText, std::string storeDirectory)
    : storeDirectory_(std::move(storeDirectory))
{
    // Empty key text, or text made only of spaces, commas, tabs and line breaks, leaves pinned_
    // false and turns every check off.
    const bool anyText = std::any_of(keyText.begin(), keyText.end(), [](char c) {
        return c != ' ' && c != ',' && c != '\t' && c != '\r' && c != '\n';
    });
    if (!anyText)
        return;
    pinned_ = true;
    // ParsePublicKeys may return no keys without an error text; "no key" is then set so
    // CheckWithSignature refuses instead of verifying against an empty key list.
    keys_ = Mirev::Signature::ParsePublicKeys(keyText, &keyError_);
    if (keys_.empty() && keyError_.empty())
        keyError_ = "no key";
}

std::string SignedFileCheck::FileNameOf(const std::string& url)
{
    const std::string path = WithoutQuery(url);
    return path.substr(path.find_last_of('/') + 1);
}

std::string SignedFileCheck::SignatureUrlOf(const std::string& url)
{
    const auto query = url.find_first_of("?#");
    if (query == std::string::npos)
        return url + kSignatureSuffix;
    return url.substr(0, query) + kSignatureSuffix + url.substr(query);
}

std::string SignedFileCheck::ServerOf(const std::string& url)
{
    const std::string path = WithoutQuery(url);
    return path.substr(0, path.find_last_of('/') + 1);
}

SignedFileCheck::Refusal SignedFileCheck::Refuse(int errorCode, const std::string& url, const std::string& reason) const
{
    Refusal refusal;
    refusal.errorCode = errorCode;
    // The detail is three lines: the file name, the server folder, then the reason.
    refusal.detail = FileNameOf(url) + "\n" + ServerOf(url) + "\n" + reason;
    return refusal;
}

std::optional<std::string> SignedFileCheck::FetchSignature(const std::string& url, std::string* failure) const
{
    using Mirev::Http::HttpAccess;
    using Mirev::Http::HttpSession;
    using Mirev::SmartPointer::SharedPtr;
    SharedPtr<HttpSession> session(new HttpSession(kSynchronous, false));
    const std::string signatureUrl = SignatureUrlOf(url);
    SharedPtr<HttpAccess> access(new HttpAccess(session, signatureUrl, kBufferSize));
    // Four timeouts and an overall deadline bound how long a stalled server can hold this blocking
    // fetch.
    access->SetTimeouts(kTimeoutMs, kTimeoutMs, kTimeoutMs, kTimeoutMs);
    access->SetDeadline(kDeadlineMs);
    // One byte more than a signature may have, so that a larger one is told apart.
    const uint64_t limit = Mirev::Signature::kMaxSignatureFileSize + 1;
    access->SetBodyLimit(limit);
    int status = 0;
    if (!access->Get() || !access->GetStatusCode(&status)) {
        *failure = "WinHTTP Error:" + std::to_string(access->LastRecord().value);
        return std::nullopt;
    }
    if (status != 200) {
        *failure = status == kNotFound ? std::string() : "HTTP Status:" + std::to_string(status);
        return std::nullopt;
    }
    // The buffer is sized to the limit up front and trimmed to what arrived. The loop ends on a
    // full buffer, when no more data is available, or on a zero-byte read.
    std::string body(limit, '\0');
    uint64_t total = 0;
    while (total < limit) {
        uint64_t available = 0;
        if (!access->QueryDataAvailable(&available)) {
            *failure = "WinHTTP Error:" + std::to_string(access->LastRecord().value);
            return std::nullopt;
        }
        if (available == 0)
            break;
        uint64_t read = 0;
        // min keeps each read inside the buffer: with limit 100 and total 90, at most 10 bytes are
        // asked for even if 50 are available.
        if (!access->ReadData(body.data() + total, std::min(available, limit - total), &read)) {
            *failure = "WinHTTP Error:" + std::to_string(access->LastRecord().value);
            return std::nullopt;
        }
        if (read == 0)
            break;
        total += read;
    }
    // A body of exactly limit bytes is one byte over the maximum and is returned whole, so the
    // oversize can still be seen.
    body.resize(total);
    return body;
}

std::optional<SignedFileCheck::Refusal> SignedFileCheck::Check(std::span<const uint8_t> content,
                                                              const std::string& url) const
{
    if (!pinned_)
        return std::nullopt;
    std::string failure;
    const auto signature = FetchSignature(url, &failure);
    // A transport or status failure is refused here with its reason. A 404 (empty failure) falls
    // through with an empty signature, which CheckWithSignature refuses as missing.
    if (!signature && !failure.empty())
        return Refuse(kSignatureMissing, url, "signature missing: " + SignatureUrlOf(url) + " " + failure);
    return CheckWithSignature(content, url, signature.value_or(std::string()));
}

std::optional<SignedFileCheck::Refusal> SignedFileCheck::CheckFile(const std::string& path,
                                                                  const std::string& url) const
{
    if (!pinned_)
        return std::nullopt;
    const auto content = Mirev::Stream::ReadFileContents(path);
    // An unreadable file is reported as a mismatch, not as a missing signature.
    if (!content)
        return Refuse(kSignatureMismatch, url, "signature does not match: the file cannot be read");
    return Check(BytesOf(*content), url);
}

std::optional<SignedFileCheck::Refusal> SignedFileCheck::CheckWithSignature(std::span<const uint8_t> content,
                                                                           const std::string& url,
                                                                           const std::string& signature) const
{
    using Mirev::Signature::VerifyResult;
    if (!pinned_)
        return std::nullopt;
    // Keys that failed to parse refuse every file before the signature is looked at.
    if (!keyError_.empty())
        return Refuse(kSignatureMismatch, url,
                      "signature does not match: the pinned key is unusable (" + keyError_ + ")");
    if (signature.empty())
        return Refuse(kSignatureMissing, url, "signature missing: " + SignatureUrlOf(url));
    Mirev::Signature::SignedFacts facts;
    // facts receives the signed timestamp that the store check below compares.
    const VerifyResult result = Mirev::Signature::Verify(content, signature, keys_, FileNameOf(url), &facts);
    if (result == VerifyResult::Missing)
        return Refuse(kSignatureMissing, url, "signature missing: " + SignatureUrlOf(url));
    if (result != VerifyResult::Ok)
        return Refuse(kSignatureMismatch, url,
                      std::string("signature does not match: ") + Mirev::Signature::VerifyResultText(result));
    int64_t newest = 0;
    // The store is keyed by the URL without its query, so the same file under different query
    // strings shares one record. When refused, newest holds the timestamp already accepted, for
    // the message.
    if (!AcceptedSignatures(storeDirectory_).Accept(WithoutQuery(url), facts.timestamp, &newest))
        return Refuse(kSignatureOutdated, url,
                      "signature older than the one already accepted: timestamp " + std::to_string(facts.timestamp) +
                          " < " + std::to_string(newest));
    return std::nullopt;
}

// A function-local static: one default-constructed check, built on first use and shared by every
// caller.
SignedFileCheck& UpdateSignatures()
{
    static SignedFileCheck check;
    return check;
}

void RequireSignedList(Mirev::Http::ListDownloadManager& downloader, const SignedFileCheck& check)
{
    using Mirev::Http::ListDownloadManager;
    if (!check.Pinned())
        return;
    downloader.SetListCheck(
        [&check](const std::string& path, const std::string& url) -> std::optional<ListDownloadManager::ListRefusal> {
            auto refusal = check.CheckFile(path, url);
            if (!refusal)
                return std::nullopt;
            return ListDownloadManager::ListRefusal{refusal->errorCode, std::move(refusal->detail)};
        });
}

void RequireSignedList(Vorn::PatchManager& engine, const SignedFileCheck& check)
{
    using Vorn::PatchManager;
    // When nothing is pinned, no list check is installed at all.
    if (!check.Pinned())
        return;
    engine.SetListCheck(
        [&check](const std::string& path, const std::string& url) -> std::optional<PatchManager::ListRefusal> {
            auto refusal = check.CheckFile(path, url);
            if (!refusal)
                return std::nullopt;
            return PatchManager::ListRefusal{refusal->errorCode, std::move(refusal->detail)};
        });
}

bool IsSignatureRefusal(int code)
{
    // True only for the three signature refusal codes.
    return code == SignedFileCheck::kSignatureMissing || code == SignedFileCheck::kSignatureMismatch ||
           code == SignedFileCheck::kSignatureOutdated;
}

void ReportRefusal(const SignedFileCheck::Refusal& refusal)
{
    ReportError(refusal.errorCode, &refusal.detail);
}
