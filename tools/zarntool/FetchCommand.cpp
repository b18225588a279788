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

// Operators fetch over slow links too; the transport's 5 s defaults for
// resolving and connecting are meant for the launcher's quick checks.
constexpr int kTimeoutMs = 30000;

// Why a synchronous Start returned false, as one line without the URL.
std::string Failure(const HttpWriteFile& writer, const std::string& file)
{
    const auto code = static_cast<int>(writer.GetErrorCode());
    if (writer.StartFailedOnFile())
        return "cannot write " + file + ": " + platform::ErrorText(code);
    // Only an answered request finishes without success.
    if (writer.GetState() == HttpWriteFile::kFinished)
        return "HTTP status " + std::to_string(code);
    // A failed write leaves no transport error behind.
    if (code == 0)
        return writer.GetState() == HttpWriteFile::kFailed ? "cannot write " + file : "cannot start the request";
    return WinHttpErrorText(code);
}

}  // namespace

int RunFetch(const std::string& url, const std::string& file)
{
    SharedPtr<HttpSession> session(new HttpSession(0, false));
    HttpWriteFile writer(session, url, file);
    writer.SetTimeouts(kTimeoutMs, kTimeoutMs, kTimeoutMs, kTimeoutMs);
    writer.EnableMD5();
    if (!writer.Start()) {
        const std::string reason = Failure(writer, file);
        // A write failure names the file already; the others need the URL.
        if (reason.rfind("cannot write", 0) == 0)
            std::fprintf(stderr, "zarntool fetch: %s\n", reason.c_str());
        else
            std::fprintf(stderr, "zarntool fetch: %s for %s\n", reason.c_str(), url.c_str());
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
