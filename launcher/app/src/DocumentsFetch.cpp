#include "app/DocumentsFetch.h"

#include "app/SignedFileCheck.h"
#include "host/NumberedError.h"
#include "http/HttpWriteFile.h"

namespace {
constexpr int kSynchronous = 0;
constexpr int kTimeoutMs = 30000;
// These are small text files; start-up waits for them on the window thread,
// so a server that sends for ever or without end must not hold it.
constexpr uint64_t kMaxFileBytes = 4u << 20;
constexpr int kDeadlineMs = 60000;
}  // namespace

bool FetchToDocuments(const std::string& dataDirectory, const std::string& url, const std::string& fileName,
                      int* errorCode)
{
    using Mirev::Http::HttpWriteFile;
    const std::string localPath = dataDirectory + fileName;
    Mirev::SmartPointer::SharedPtr<Mirev::Http::HttpSession> session(new Mirev::Http::HttpSession(kSynchronous, false));
    HttpWriteFile writer(session, url, localPath);
    writer.SetTimeouts(kTimeoutMs, kTimeoutMs, kTimeoutMs, kTimeoutMs);
    writer.SetDeadline(kDeadlineMs);
    writer.SetBodyLimit(kMaxFileBytes);
    // Nothing unverified replaces the copy the launcher reads.
    writer.SetCommitByOwner(true);
    const bool written = writer.Start();
    int code = static_cast<int>(writer.GetErrorCode());
    if (written) {
        if (const auto refusal = UpdateSignatures().CheckFile(writer.TemporaryPath(), url)) {
            writer.Discard();
            if (errorCode)
                *errorCode = refusal->errorCode;
            ReportRefusal(*refusal);
            return false;
        }
        if (writer.Commit()) {
            if (errorCode)
                *errorCode = 0;
            return true;
        }
        code = static_cast<int>(writer.GetErrorCode());
        if (errorCode)
            *errorCode = code;
        ReportError(106, &localPath);
        return false;
    }
    if (errorCode)
        *errorCode = code;

    // The failed state also ends a body that broke off while reading; only a
    // failure without a transport error number is the local file's.
    const bool localFileFailed =
        writer.StartFailedOnFile() || (writer.GetState() == HttpWriteFile::kFailed && code == 0);
    if (localFileFailed) {
        ReportError(106, &localPath);
    } else {
        const std::string detail = "WinHTTP Error:" + std::to_string(code);
        ReportError(103, &detail);
    }
    return false;
}
