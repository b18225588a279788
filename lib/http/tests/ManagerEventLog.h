/*
 * Builds expected list lines and records each event a ListDownloadManager reports through the
 * callback, all under one mutex. A test hands Callback() to the manager, calls Wait() once, then
 * reads counts, types, names and values. The first event whose type is kAllDone or higher fulfils
 * the promise that Wait blocks on.
 */
#pragma once

// What the list downloader's tests share: list lines and a log of a run's events.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Crypt/MD5.h"
#include "http/ListDownloadManager.h"

namespace managertest {

using Mirev::Http::ListDownloadManager;
using Mirev::Http::ManagerInfo;

inline std::string Md5(const std::string& s)
{
    return Mirev::Crypt::MD5::Text(s.data(), s.size());
}

inline std::string Line(const std::string& name, const std::string& content)
{
    // Tab-separated name, byte count and MD5 of the content; for name "a" and content "xyz" the
    // count field is "3".
    return name + "\t" + std::to_string(content.size()) + "\t" + Md5(content) + "\n";
}

// Collects a run's events up to its single final one (8 to 14).
class EventLog {
public:
    ListDownloadManager::Callback Callback()
    {
        // The lambda captures this, so the log must outlive the manager's last callback.
        return [this](ManagerInfo info) {
            std::lock_guard guard(lock_);
            types_.push_back(info.type);
            // A null name is stored as empty so Names() stays index-aligned with Types().
            names_.push_back(info.name ? info.name : "");
            if (info.type >= ManagerInfo::kAllDone) {
                finalValue_ = info.value;
                // Only the first final event sets the promise, since a second set_value would
                // throw; later ones are only counted so Wait can flag them.
                if (++finals_ == 1)
                    done_.set_value();
            }
            if (info.type == ManagerInfo::kCompared)
                queuedBytes_ = info.value;
            if (onEvent)
                onEvent(info);
            return 0;
        };
    }

    // Waits for the end; returns the final type.
    int Wait()
    {
        // get_future may be taken only once per promise, so Wait must be called only once.
        EXPECT_EQ(done_.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
        // The pause gives a stray second final event time to arrive before the count check.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard guard(lock_);
        EXPECT_EQ(finals_, 1) << "exactly one final event";
        return types_.empty() ? -1 : types_.back();
    }

    int Count(int32_t type)
    {
        std::lock_guard guard(lock_);
        return static_cast<int>(std::count(types_.begin(), types_.end(), type));
    }

    std::vector<int32_t> Types()
    {
        std::lock_guard guard(lock_);
        return types_;
    }

    std::vector<std::string> Names()
    {
        std::lock_guard guard(lock_);
        return names_;
    }

    int64_t queuedBytes() const { return queuedBytes_; }
    int64_t finalValue() const { return finalValue_; }
    std::function<void(const ManagerInfo&)> onEvent;

private:
    std::mutex lock_;
    std::vector<int32_t> types_;
    std::vector<std::string> names_;
    std::promise<void> done_;
    int finals_ = 0;
    // Stays -1 when no kCompared event came.
    int64_t queuedBytes_ = -1;
    int64_t finalValue_ = 0;
};

}  // namespace managertest
