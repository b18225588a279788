#pragma once

#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

#include "foundation/Crypt/MD5.h"

namespace Mirev::Crypt {

// An MD5 for a stream of large chunks whose hashing should not hold up their
// writing: Update copies a large chunk and hashes it on a thread of its own
// while the caller goes on, once the chunk before it is done. Small chunks are
// hashed at once. Owned by one holder; one thread at a time.
class BackgroundMD5 {
public:
    // Chunks from this size on are hashed in the background.
    static constexpr std::size_t kBackgroundBytes = 256u << 10;

    BackgroundMD5() = default;
    // Waits for the chunk in progress.
    ~BackgroundMD5();
    BackgroundMD5(const BackgroundMD5&) = delete;
    BackgroundMD5& operator=(const BackgroundMD5&) = delete;

    void Init();
    void Update(const void* data, std::size_t length);
    // Waits for the chunk in progress; call Init before reusing.
    MD5::Digest Final();

private:
    void Wait();

    MD5 md5_;
    std::vector<unsigned char> copy_;
    // Hashing copy_; md5_ and copy_ are not touched until it is joined.
    std::optional<std::thread> worker_;
};

}  // namespace Mirev::Crypt
