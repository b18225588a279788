#include "FetchCommand.h"

#include <cstdio>

#include "ExitCodes.h"
#include "WinHttpErrorText.h"
#include "http/HttpWriteFile.h"
#include "platform/Error.h"

namespace zarntool {
namespace {

using Mirev::Http::HttpSession;
using Mirev::Http::HttpWriteFile;
using Mirev::SmartPointer::SharedPtr;

// Synchronous: Start returns once the whole file is written.
constexpr int kSynchronous = 0;
// Operators fetch over slow links too, so every phase gets 30 s rather than
// the transport's 5 s for resolving and connecting.
constexpr int kTimeoutMs = 30000;

// Why a synchronous Start returned false, as one line for stderr.
std::string FailureLine(const HttpWriteFile& writer, const std::string& url, const std::string& file)
{
    const auto code = static_cast<int>(writer.GetErrorCode());
    if (writer.StartFailedOnFile())
        return "cannot write " + file + ": " + platform::ErrorText(code);
    // Only an answered request finishes without success.
    if (writer.GetState() == HttpWriteFile::kFinished)
        return "HTTP status " + std::to_string(code) + " for " + url;
    // A failed write leaves no transport error behind.
    if (code == 0 && writer.GetState() == HttpWriteFile::kFailed)
        return "cannot write " + file;
    if (code == 0)
        return "cannot start the request for " + url;
    return WinHttpErrorText(code) + " for " + url;
}

}  // namespace

int RunFetch(const std::string& url, const std::string& file)
{
    SharedPtr<HttpSession> session(new HttpSession(kSynchronous, false));
    HttpWriteFile writer(session, url, file);
    writer.SetTimeouts(kTimeoutMs, kTimeoutMs, kTimeoutMs, kTimeoutMs);
    writer.EnableMD5();
    if (!writer.Start()) {
        std::fprintf(stderr, "zarntool fetch: %s\n", FailureLine(writer, url, file).c_str());
        return kExitFailure;
    }
    const auto digest = writer.GetMD5Text();
    if (!digest) {
        std::fprintf(stderr, "zarntool fetch: no digest for %s\n", url.c_str());
        return kExitFailure;
    }
    std::printf("%s\n", digest->c_str());
    return kExitSuccess;
}

}  // namespace zarntool
