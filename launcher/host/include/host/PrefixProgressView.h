#pragma once

#include <functional>

// What the player sees while the first start through Wine sets up the
// installation's prefix: a window saying why this start takes longer.
class PrefixProgressView {
public:
    virtual ~PrefixProgressView() = default;

    // Shows the window until PrefixCreationEnded. Any thread.
    virtual void PrefixCreationStarted() = 0;
    virtual void PrefixCreationEnded() = 0;
    // Returns once `finished` holds, checking it now and then; on the window
    // thread the windows stay alive meanwhile.
    virtual void WaitUntil(const std::function<bool()>& finished) = 0;
};

// The process's view; none (nullptr) waits without a window.
PrefixProgressView* PrefixProgress();
void SetPrefixProgressView(PrefixProgressView* view);
