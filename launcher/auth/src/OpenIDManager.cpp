#include "auth/OpenIDManager.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "CallbackUrl.h"
#include "Utf16Text.h"
#include "host/NumberedError.h"
#include "settings/UserSettings.h"

namespace {

constexpr int kLoginFailedError = 108;

// Empties the shared URL; through a volatile pointer, so that the stores
// reach the shared block.
void Wipe(char16_t* sharedUrl)
{
    volatile char16_t* url = sharedUrl;
    for (size_t i = 0; i < OpenIDManager::kUrlCharacters; ++i)
        url[i] = u'\0';
}

}  // namespace

OpenIDManager::OpenIDManager() : memory_(platform::SharedMemory::Open(kSharedMemoryName, kSharedMemorySize)) {}

OpenIDManager::~OpenIDManager() = default;

void OpenIDManager::SetProviderUrls(std::string lineUrl, std::string twitterUrl)
{
    lineUrl_ = std::move(lineUrl);
    twitterUrl_ = std::move(twitterUrl);
}

char16_t* OpenIDManager::SharedUrl() const
{
    return static_cast<char16_t*>(memory_->Data());
}

// The flag is the one word both processes change; the other process may
// write it at any moment, so it is only touched atomically.
int32_t* OpenIDManager::SharedFlag() const
{
    return reinterpret_cast<int32_t*>(static_cast<char*>(memory_->Data()) + kUrlCharacters * 2);
}

void OpenIDManager::Start(int kind, ContinueButton continueButton)
{
    tokenReady_ = false;
    token_.clear();
    kind_ = kind;
    std::string url;
    if (kind == kLine || kind == kTwitter) {
        url = kind == kLine ? lineUrl_ : twitterUrl_;
        continueButton_ = std::move(continueButton);
    }
    if (!memory_)
        return;
    if (waitObserver_)
        waitObserver_();
    std::atomic_ref<int32_t>(*SharedFlag()).store(0, std::memory_order_release);
    // A callback nobody waited for is dropped, token and all.
    Wipe(SharedUrl());
    if (browser_ && !url.empty())
        browser_->Run(url);
}

void OpenIDManager::WriteCallback(const std::string& url)
{
    if (!memory_)
        memory_ = platform::SharedMemory::Open(kSharedMemoryName, kSharedMemorySize);
    if (!memory_)
        return;
    std::u16string text = Utf8ToUtf16(url);
    text.resize(std::min(text.size(), kUrlCharacters - 1));
    text.resize(kUrlCharacters, u'\0');
    // The URL is complete before the flag says so, whatever order the
    // reader's polls fall in.
    std::memcpy(SharedUrl(), text.data(), kUrlCharacters * 2);
    std::atomic_ref<int32_t>(*SharedFlag()).store(1, std::memory_order_release);
}

std::string OpenIDManager::TakeSharedUrl()
{
    std::atomic_ref<int32_t>(*SharedFlag()).store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    std::u16string text(SharedUrl(), kUrlCharacters);
    text.resize(std::min(text.find(u'\0'), kUrlCharacters - 1));
    const std::string url = Utf16ToUtf8(text);
    std::fill(text.begin(), text.end(), u'\0');
    // Every process of the user can map the block: the token leaves it once
    // read. A callback written in the meantime has raised the flag again
    // and is left for the next poll.
    if (std::atomic_ref<int32_t>(*SharedFlag()).load(std::memory_order_acquire) == 0)
        Wipe(SharedUrl());
    return url;
}

void OpenIDManager::Poll()
{
    if (kind_ == kNone || !memory_ || std::atomic_ref<int32_t>(*SharedFlag()).load(std::memory_order_acquire) != 1)
        return;
    // The browser window closes before the result is looked at.
    if (windowState_ == kWindowOpen) {
        windowState_ = kResultSeen;
        return;
    }
    if (windowState_ == kResultSeen)
        return;
    Evaluate(TakeSharedUrl());
}

void OpenIDManager::Evaluate(const std::string& url)
{
    const CallbackResult answer = ParseCallbackUrl(url);
    token_ = answer.token;
    if (answer.result == 0 && !answer.token.empty()) {
        tokenReady_ = true;
        if (kind_ == kLine || kind_ == kTwitter) {
            Settings().WriteInt(SettingKeys::kOpenIdKind, kind_);
            Settings().SaveSettings();
        }
        if (continueButton_) {
            const ContinueButton click = std::move(continueButton_);
            continueButton_ = nullptr;
            click();
        }
        return;
    }
    tokenReady_ = false;
    if (answer.result != kResultCancelled) {
        const std::string detail = "(result=" + std::to_string(answer.result) + ")";
        ReportError(kLoginFailedError, &detail);
    }
}

bool OpenIDManager::BrowserTimerTick()
{
    if (windowState_ != kResultSeen)
        return false;
    windowState_ = kNoWindow;
    return true;
}

void OpenIDManager::ConsumeToken()
{
    tokenReady_ = false;
    kind_ = kNone;
    token_.clear();
}
