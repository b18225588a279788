/*
 * Computes MD5 like MD5, but hashes each chunk of at least kBackgroundBytes on one worker thread
 * while the caller goes on. Every call first joins that worker, so at most one chunk is in flight
 * and the chunks reach md5_ in order.
 */
#include "foundation/Crypt/BackgroundMD5.h"

#include <cstring>
#include <system_error>

namespace Mirev::Crypt {

BackgroundMD5::~BackgroundMD5()
{
    Wait();
}

void BackgroundMD5::Init()
{
    Wait();
    md5_.Init();
}

void BackgroundMD5::Update(const void* data, std::size_t length)
{
    Wait();
    if (length < kBackgroundBytes) {
        md5_.Update(data, length);
        return;
    }
    // The chunk is copied so the caller may reuse or overwrite its buffer as soon as Update
    // returns.
    copy_.resize(length);
    std::memcpy(copy_.data(), data, length);
    try {
        worker_.emplace([this] { md5_.Update(copy_.data(), copy_.size()); });
    } catch (const std::system_error&) {
        // No thread to spare: hash it here.
        md5_.Update(copy_.data(), copy_.size());
    }
}

MD5::Digest BackgroundMD5::Final()
{
    Wait();
    return md5_.Final();
}

void BackgroundMD5::Wait()
{
    if (worker_) {
        worker_->join();
        worker_.reset();
    }
}

}  // namespace Mirev::Crypt
