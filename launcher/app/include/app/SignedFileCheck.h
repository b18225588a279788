#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "signature/Minisign.h"

namespace Mirev::Http {
class ListDownloadManager;
}
namespace Vorn {
class PatchManager;
}

// Whether a downloaded file that decides what is installed or run (the
// management file, "version.ver", the patch and launcher lists, the
// pre-download lists) may be used. With a key pinned in the deployment file
// ("signatureKeys"), the file needs a minisign signature at its own address
// + ".minisig" (before any "?query"), made by a pinned key, whose trusted
// comment is minisign's default form
//     timestamp:<seconds>\tfile:<the file's name>[\thashed]
// and whose timestamp is no older than the newest one this install accepted
// for that address. Without a pinned key every file passes, as before.
//
// Every fetch path hands its bytes here before it reads them; nothing in a
// refused file is used.
class SignedFileCheck {
public:
    static constexpr int kSignatureMissing = 150;
    static constexpr int kSignatureMismatch = 151;
    static constexpr int kSignatureOutdated = 152;
    static constexpr const char* kSignatureSuffix = ".minisig";

    // Why a file was refused: the numbered error and its detail lines (the
    // file, the server, the reason).
    struct Refusal {
        int errorCode = 0;
        std::string detail;
    };

    // Nothing pinned.
    SignedFileCheck() = default;
    // `keyText` as the deployment file writes it (base64 key lines separated
    // by commas, spaces or line breaks); empty pins nothing. A text that
    // names no usable key refuses every file rather than letting them all
    // through. `storeDirectory` is the data folder (see AcceptedSignatures);
    // empty skips the replay check.
    SignedFileCheck(const std::string& keyText, std::string storeDirectory);

    bool Pinned() const { return pinned_; }

    // Thread-safe; fetches the signature synchronously. Nothing when the
    // file may be used.
    std::optional<Refusal> Check(std::span<const uint8_t> content, const std::string& url) const;
    // The same for a file on disk (a download not yet under its name).
    std::optional<Refusal> CheckFile(const std::string& path, const std::string& url) const;
    // The same with the signature's text in hand (empty: none was found).
    std::optional<Refusal> CheckWithSignature(std::span<const uint8_t> content, const std::string& url,
                                              const std::string& signature) const;

    // The parts of a file's address the check uses.
    static std::string FileNameOf(const std::string& url);
    static std::string SignatureUrlOf(const std::string& url);
    static std::string ServerOf(const std::string& url);

private:
    std::optional<std::string> FetchSignature(const std::string& url, std::string* failure) const;
    Refusal Refuse(int errorCode, const std::string& url, const std::string& reason) const;

    bool pinned_ = false;
    std::string keyError_;
    std::vector<Mirev::Signature::PublicKey> keys_;
    std::string storeDirectory_;
};

// The process's check: start-up sets it from the deployment file before the
// first fetch; unchanged afterwards, so every thread may read it.
SignedFileCheck& UpdateSignatures();

// Makes `downloader` hand its list to `check` before reading it, when a key
// is pinned; a refusal ends its run with event 15 (the numbered error as its
// value, the detail as its name). Before Start.
void RequireSignedList(Mirev::Http::ListDownloadManager& downloader, const SignedFileCheck& check = UpdateSignatures());
// The same for the patch engine's list: a refusal fails the run with the
// numbered error as its result code and the detail as its error text.
void RequireSignedList(Vorn::PatchManager& engine, const SignedFileCheck& check = UpdateSignatures());
// Whether a result code is one of the refusals above.
bool IsSignatureRefusal(int code);

// Shows a refusal as its numbered error box (and so logs it with its number).
void ReportRefusal(const SignedFileCheck::Refusal& refusal);
