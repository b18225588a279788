#pragma once

namespace Mirev::Stream {

// Result of every stream read, write and poll.
enum StreamResult : int {
    kStreamDone = 0,
    kStreamPending = 1,
    kStreamFailed = 2,
};

}  // namespace Mirev::Stream
