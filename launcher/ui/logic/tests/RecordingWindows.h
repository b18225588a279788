#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "auth/AuthAnswerSink.h"
#include "uilogic/LoginFormWindows.h"
#include "uilogic/MainDialogWindows.h"

using Steps = std::vector<std::string>;

// Stands in for the main window and the windows it opens: records what it
// was asked to do, in order, and answers as the test scripted it.
class RecordingWindows final : public MainDialogWindows, public LoginFormWindows, public AuthAnswerSink {
public:
    UpdateResult RunUpdateWindow(bool fullCheck) override
    {
        steps.push_back(fullCheck ? "file check window" : "update window");
        if (onUpdate)
            onUpdate();
        return updateResult;
    }
    ListResult RunListWindow(const std::string& listName) override
    {
        steps.push_back("list " + listName);
        return listResult;
    }
    void ShowCancelAck() override { steps.push_back("cancel ack"); }
    void RunSettingsDialog() override { steps.push_back("settings"); }
    void BringToFront() override { steps.push_back("front"); }
    void ShowLauncherPage(const std::string& url) override { steps.push_back("page " + url); }
    void FocusAccount() override { steps.push_back("focus account"); }
    void RepaintWindow() override {}
    void RepaintStatus() override {}
    void RedrawButtons() override {}
    void SetWaitCursor(bool) override {}
    // Kept apart from the steps: whether the 1 ms timer would tick now.
    void StartPollTimer() override { pollTimerRunning = true; }
    void StopPollTimer() override { pollTimerRunning = false; }
    void StartUpdateTimer() override { steps.push_back("update timer"); }
    void StopUpdateTimer() override { steps.push_back("stop update timer"); }
    // Sleeps until woken, as the window does; `onWait` runs first, once, as
    // a click that comes while a start waits.
    void WaitForEvents() override
    {
        if (auto click = std::exchange(onWait, nullptr))
            click();
        std::unique_lock guard(wakeLock);
        if (!woken.wait_for(guard, std::chrono::seconds(30), [this] { return wakes > 0; })) {
            ADD_FAILURE() << "a wait for window events that nothing woke";
            return;
        }
        --wakes;
    }
    void WakeEventWait() override
    {
        std::lock_guard guard(wakeLock);
        ++wakes;
        woken.notify_all();
    }
    void CloseDialog() override { steps.push_back("close"); }

    void RunConnectingDialog() override { steps.push_back("connecting"); }
    void ConnectingAnswerArrived() override { steps.push_back("answer arrived"); }
    bool RunOtpDialog() override
    {
        steps.push_back("otp");
        return otpAccepted;
    }
    int RunOpenIdSelect() override
    {
        steps.push_back("openid select");
        return openIdChoice;
    }
    void FocusPassword() override { steps.push_back("focus password"); }
    void PostClick(MainControl control) override
    {
        steps.push_back("click " + std::to_string(static_cast<int>(control)));
    }

    // On the HTTP thread.
    void PostAuthAnswer() override { ++answers; }

    Steps steps;
    bool pollTimerRunning = true;  // the window starts it
    UpdateResult updateResult;
    std::function<void()> onUpdate;
    std::function<void()> onWait;
    std::mutex wakeLock;
    std::condition_variable woken;
    int wakes = 0;
    ListResult listResult{true, false, 0};
    bool otpAccepted = false;
    int openIdChoice = 0;
    std::atomic<int> answers{0};
};
