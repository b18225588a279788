#pragma once

#include <cstdint>

// The OpenID browser window's own vertical scroll bar over the page, which
// shows none itself: a position from 0 to 100 that stands for a share of
// the page's scroll height, and a page size that follows how much of the
// page the window shows.
class OpenIdScroll {
public:
    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 100;
    static constexpr int kInitialPage = 50;
    static constexpr int kLineStep = 1;
    static constexpr int kPageStep = 11;

    enum class Action { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb };

    int Position() const { return position_; }
    int Page() const { return page_; }

    // Applies a scroll-bar action (`thumb` is the dragged thumb's position,
    // for Thumb only) and answers the new position, kept within the range.
    int Apply(Action action, int thumb = 0);
    // A wheel turn away from the player (`delta` > 0) pages up, towards
    // them pages down; no turn, no change.
    int Wheel(int delta);

    // The page's metrics, read on the window's timer: the page size becomes
    // client height x 70 / scroll height; nothing changes while the page
    // has no height.
    void SetMetrics(int64_t clientHeight, int64_t scrollHeight);
    // Where the page is scrolled to for the current position.
    int64_t ScrollTarget(int64_t scrollHeight) const;

private:
    int position_ = kMinimum;
    int page_ = kInitialPage;
};
