/*
 * Keeps the process's progress view in an atomic pointer, so any thread can set or read it without
 * locking.
 */
#include "host/PrefixProgressView.h"

#include <atomic>

namespace {
std::atomic<PrefixProgressView*> g_view{nullptr};
}  // namespace

PrefixProgressView* PrefixProgress()
{
    return g_view.load();
}

void SetPrefixProgressView(PrefixProgressView* view)
{
    g_view.store(view);
}
