#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "http/ListDownloadManager.h"

// What the connection test window decides: one download of the management
// file through the list downloader, which takes the same proxy settings as
// every other download, and the text the outcome shows. The downloader's
// events arrive on its threads; they change the state under the lock and
// then tell the owner once, through `onFinished`, on that thread.
class ConnectionTest {
public:
    static constexpr const char* kManagementFileName = "management_beta.txt";
    static constexpr int kTestingText = 111;
    static constexpr int kSucceededText = 102;
    static constexpr int kFailedText = 103;

    struct Servers {
        std::string managementUrl;
        std::string patchBase;
    };

    // `dataDirectory` ends with the separator; empty when it is unknown.
    ConnectionTest(Servers servers, std::string dataDirectory, std::function<void()> onFinished);
    // Stops the downloader; neither an event nor `onFinished` follows.
    ~ConnectionTest();
    ConnectionTest(const ConnectionTest&) = delete;
    ConnectionTest& operator=(const ConnectionTest&) = delete;

    // Starts the download. An unknown data folder ends the process. A
    // downloader that cannot start ends the test at once as a failure with
    // the system's error code, so the window can still be closed.
    void Start();

    bool Finished() const;
    // Text 111 while testing (and after a cancellation), 102 on success,
    // 103 followed by "(ErrorCode: <code>)" on failure.
    std::string StatusText() const;

    // Data folder + "download/"; the management file lands there.
    std::string DownloadDirectory() const { return dataDirectory_ + "download/"; }

private:
    int OnEvent(Mirev::Http::ManagerInfo info);
    void Finish(int textNumber, int64_t errorCode);

    const Servers servers_;
    const std::string dataDirectory_;
    const std::function<void()> onFinished_;

    mutable std::mutex lock_;
    bool finished_ = false;
    // Set by the destructor: the cancellation it causes reports nothing.
    bool closing_ = false;
    int textNumber_ = kTestingText;
    int64_t errorCode_ = 0;

    // Last, so that it goes first: its events use everything above.
    std::unique_ptr<Mirev::Http::ListDownloadManager> downloader_;
};
