#pragma once

#include <chrono>
#include <random>

namespace Mirev::Http {

// How long to wait before trying a failed download again: the pause doubles
// with each failure of the same file, from `first` up to `longest`, and only
// its upper half is fixed, so clients that failed together do not all come
// back at the same moment. One thread at a time.
class RetryPause {
public:
    RetryPause(std::chrono::milliseconds first, std::chrono::milliseconds longest);

    // The pause after `failures` failures in a row (none for 0).
    std::chrono::milliseconds After(int failures);

private:
    std::chrono::milliseconds first_;
    std::chrono::milliseconds longest_;
    std::minstd_rand random_;
};

}  // namespace Mirev::Http
