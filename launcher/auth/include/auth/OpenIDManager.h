#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Algorithm/SingletonRemoval.h"
#include "platform/SharedMemory.h"

// The browser window of an OpenID login, as the manager needs it. The window
// reports its own life through the manager's Browser* calls.
class OpenIdBrowser {
public:
    virtual ~OpenIdBrowser() = default;
    // Shows the provider page at `url` and returns when the window has closed.
    virtual void Run(const std::string& url) = 0;
};

// Hands an OpenID login over between the launcher and the second launcher
// process the desktop starts for a "cis-oidc" callback URL. The second
// process writes the URL into memory shared by the user's launchers; the
// running launcher's timer polls it, reads "result" and "authToken", and
// clicks the button that continues the login. Everything but WriteCallback
// runs on the window thread.
class OpenIDManager : public Mirev::Algorithm::SingletonRemoval<OpenIDManager> {
public:
    static constexpr const char* kSharedMemoryName = "zarn_OpenIDManager_key";
    static constexpr size_t kUrlCharacters = 8192;
    static constexpr size_t kSharedMemorySize = kUrlCharacters * 2 + 4;

    enum Kind : int { kNone = 0, kLine = 1, kTwitter = 2 };
    enum WindowState : int { kNoWindow = 0, kWindowOpen = 1, kResultSeen = 2 };
    // A callback whose result is this needs no message: the player gave up.
    static constexpr int kResultCancelled = 103;

    using ContinueButton = std::function<void()>;

    // Creates or opens the shared memory; without it Start shows nothing and
    // Poll does nothing.
    OpenIDManager();
    ~OpenIDManager();

    void SetProviderUrls(std::string lineUrl, std::string twitterUrl);
    void SetBrowser(std::shared_ptr<OpenIdBrowser> browser) { browser_ = std::move(browser); }

    // Begins a login with `kind` and runs the browser window modally.
    // `continueButton` posts a click to the button that goes on with the login.
    void Start(int kind, ContinueButton continueButton);
    // In the process started with "-cbauth": hands `url` to the running launcher.
    void WriteCallback(const std::string& url);
    // On every tick of the main window's timer.
    void Poll();
    // Whether a login waits for its hand-over, so that Poll has work to do.
    bool Waiting() const { return kind_ != kNone && memory_ != nullptr; }
    // Called when a login starts to wait for its hand-over (the main window
    // starts its timer then); nullptr to stop.
    void SetWaitObserver(std::function<void()> observer) { waitObserver_ = std::move(observer); }

    // The browser window's life.
    void BrowserOpened() { windowState_ = kWindowOpen; }
    // The browser window's timer: true when it is to close now.
    bool BrowserTimerTick();
    void BrowserDestroyed() { windowState_ = kNoWindow; }

    bool Mapped() const { return memory_ != nullptr; }
    int Kind() const { return kind_; }
    int State() const { return windowState_; }
    bool TokenReady() const { return tokenReady_; }
    const std::string& Token() const { return token_; }
    // After a start has used the token: no token, no login in progress.
    void ConsumeToken();

private:
    char16_t* SharedUrl() const;
    int32_t* SharedFlag() const;
    std::string TakeSharedUrl();
    void Evaluate(const std::string& url);

    std::unique_ptr<platform::SharedMemory> memory_;
    std::shared_ptr<OpenIdBrowser> browser_;
    std::string lineUrl_;
    std::string twitterUrl_;
    ContinueButton continueButton_;
    std::function<void()> waitObserver_;
    int kind_ = kNone;
    int windowState_ = kNoWindow;
    bool tokenReady_ = false;
    std::string token_;
};
