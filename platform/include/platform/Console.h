#pragma once

#include <functional>
#include <memory>

namespace platform {

enum class ConsoleStream { Output, Error };

// Whether the stream is a terminal a line can be redrawn on.
bool IsTerminal(ConsoleStream stream);
// The terminal's width in columns; 0 when it is not a terminal or cannot tell.
int TerminalColumns(ConsoleStream stream);

// Turns the first interrupt (Ctrl-C, SIGTERM) into one call of `onInterrupt`
// on a thread of its own, so that nobody has to poll a flag. Create it before
// the process starts any other thread: threads inherit the blocked signals.
// The destructor ends the thread and restores how the signals were handled.
class InterruptWatch {
public:
    explicit InterruptWatch(std::function<void()> onInterrupt);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Whether an interrupt came. Thread-safe.
    bool Interrupted() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
