/*
 * Tells whether standard output or error is a terminal and how wide it is, and turns SIGINT and
 * SIGTERM into one callback. InterruptWatch blocks these signals in the constructing thread, so
 * threads started from it afterwards inherit the block, and takes them with sigwait on a thread of
 * its own. The first interrupt calls onInterrupt once on that thread. The destructor wakes the
 * thread with kWakeSignal, joins it, throws away pending signals and restores the old mask.
 */
#include "platform/Console.h"

#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

int Descriptor(ConsoleStream stream)
{
    // Any stream other than Output means standard error.
    return stream == ConsoleStream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

// The signal that tells the watching thread to end, besides the interrupts.
constexpr int kWakeSignal = SIGUSR2;

sigset_t WatchedSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, kWakeSignal);
    return signals;
}

}  // namespace

bool IsTerminal(ConsoleStream stream)
{
    return isatty(Descriptor(stream)) == 1;
}

int TerminalColumns(ConsoleStream stream)
{
    winsize size{};
    // 0 when the stream is no terminal or its size cannot be read.
    if (!IsTerminal(stream) || ioctl(Descriptor(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

struct InterruptWatch::State {
    sigset_t previousMask{};
    std::atomic<bool> interrupted{false};
    std::atomic<bool> ending{false};
    std::thread thread;
};

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt) : state_(std::make_unique<State>())
{
    const sigset_t signals = WatchedSignals();
    // Blocked before the thread starts, so the thread inherits the block and sigwait can take the
    // signals.
    pthread_sigmask(SIG_BLOCK, &signals, &state_->previousMask);
    // The raw State pointer stays valid because the destructor joins the thread before state_
    // goes.
    state_->thread = std::thread([state = state_.get(), onInterrupt = std::move(onInterrupt)] {
        const sigset_t waited = WatchedSignals();
        for (;;) {
            int signal = 0;
            if (sigwait(&waited, &signal) != 0 || state->ending)
                return;
            // exchange lets only the first interrupt call onInterrupt; the wake signal never
            // counts as one.
            if (signal != kWakeSignal && !state->interrupted.exchange(true))
                onInterrupt();
        }
    });
}

InterruptWatch::~InterruptWatch()
{
    state_->ending = true;
    // Sent to the watching thread itself, where it is blocked, so its sigwait returns and sees
    // `ending`.
    pthread_kill(state_->thread.native_handle(), kWakeSignal);
    state_->thread.join();
    // An interrupt still pending would act at once under the old mask; it
    // was already answered, so it is taken away first.
    const sigset_t signals = WatchedSignals();
    // A zero timeout makes sigtimedwait only poll, never wait.
    timespec none{};
    while (sigtimedwait(&signals, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &state_->previousMask, nullptr);
}

bool InterruptWatch::Interrupted() const
{
    return state_->interrupted.load();
}

}  // namespace platform
