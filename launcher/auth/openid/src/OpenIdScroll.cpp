#include "openidlogic/OpenIdScroll.h"

#include <algorithm>

int OpenIdScroll::Apply(Action action, int thumb)
{
    int position = position_;
    switch (action) {
    case Action::LineUp: position -= kLineStep; break;
    case Action::LineDown: position += kLineStep; break;
    case Action::PageUp:
        // The bar's last reachable position is one page short of the end;
        // paging up starts from there.
        position = std::min(position, kMaximum - page_) - kPageStep;
        break;
    case Action::PageDown: position += kPageStep; break;
    case Action::Top: position = kMinimum; break;
    case Action::Bottom: position = kMaximum; break;
    case Action::Thumb: position = thumb; break;
    }
    position_ = std::clamp(position, kMinimum, kMaximum);
    return position_;
}

int OpenIdScroll::Wheel(int delta)
{
    if (delta == 0)
        return position_;
    return Apply(delta > 0 ? Action::PageUp : Action::PageDown);
}

void OpenIdScroll::SetMetrics(int64_t clientHeight, int64_t scrollHeight)
{
    if (scrollHeight <= 0)
        return;
    // The bar keeps its page within its range.
    page_ = static_cast<int>(std::clamp<int64_t>(clientHeight * 70 / scrollHeight, 0, kMaximum));
}

int64_t OpenIdScroll::ScrollTarget(int64_t scrollHeight) const
{
    return scrollHeight * position_ / kMaximum;
}
