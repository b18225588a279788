#pragma once

#include <chrono>
#include <optional>

// Whether the player has just clicked or typed in a web view: only then may a
// page send an address to the desktop, and one press starts one navigation.
// The view notes every press it sees; the engine asks about the navigation
// that follows soon after.
class PlayerGesture {
public:
    using Clock = std::chrono::steady_clock;
    // As long as a browser lets a click open a window.
    static constexpr Clock::duration kLifetime = std::chrono::seconds(5);

    void Note(Clock::time_point now) { last_ = now; }
    bool Fresh(Clock::time_point now) const { return last_ && now - *last_ <= kLifetime; }
    void Consume() { last_.reset(); }

private:
    std::optional<Clock::time_point> last_;
};
