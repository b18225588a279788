#include "settings/ConnectionTest.h"

#include "host/NumberedError.h"
#include "host/TextTable.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

using Mirev::Http::ListDownloadManager;
using Mirev::Http::ManagerInfo;

ConnectionTest::ConnectionTest(Servers servers, std::string dataDirectory, std::function<void()> onFinished)
    : servers_(std::move(servers)), dataDirectory_(std::move(dataDirectory)), onFinished_(std::move(onFinished))
{
}

// The downloader goes first, as the last member: it waits for an event in
// progress, and the pointer stays valid for that event until it is gone.
// Stopping it may itself report a cancellation, which nobody waits for now.
ConnectionTest::~ConnectionTest()
{
    std::lock_guard guard(lock_);
    closing_ = true;
}

void ConnectionTest::Start()
{
    if (dataDirectory_.empty())
        FatalSystemError("CzarnlauncherApp::GetDownloadTempPath/GetDocumentPath");
    const std::string folder = DownloadDirectory();
    platform::CreateDirectories(folder);
    auto callback = [this](ManagerInfo info) { return OnEvent(info); };
    downloader_ = std::make_unique<ListDownloadManager>(servers_.managementUrl, folder + kManagementFileName,
                                                        servers_.patchBase, folder, folder, callback);
    if (!downloader_->Start())
        Finish(kFailedText, platform::LastError());
}

int ConnectionTest::OnEvent(ManagerInfo info)
{
    switch (info.type) {
    case ManagerInfo::kListArrived:
        Finish(kSucceededText, 0);
        break;
    case ManagerInfo::kCancelled:
        Finish(kTestingText, 0);
        break;
    case ManagerInfo::kListHttpStatus:
    case ManagerInfo::kFileHttpStatus:
    case ManagerInfo::kNetworkError:
    // Not failures of the connection, but they end the run; the window must
    // stay closable.
    case ManagerInfo::kWriteFailed:
    case ManagerInfo::kVerificationFailed:
        Finish(kFailedText, info.value);
        break;
    default:
        break;
    }
    return 0;
}

void ConnectionTest::Finish(int textNumber, int64_t errorCode)
{
    {
        std::lock_guard guard(lock_);
        // The first end decides; the cancellation this asks for may report too.
        if (finished_ || closing_)
            return;
        finished_ = true;
        textNumber_ = textNumber;
        errorCode_ = errorCode;
    }
    downloader_->Cancel();
    if (onFinished_)
        onFinished_();
}

bool ConnectionTest::Finished() const
{
    std::lock_guard guard(lock_);
    return finished_;
}

std::string ConnectionTest::StatusText() const
{
    std::lock_guard guard(lock_);
    std::string text = Texts().Text(textNumber_);
    if (textNumber_ == kFailedText)
        text += "(ErrorCode: " + std::to_string(errorCode_) + ")";
    return text;
}
