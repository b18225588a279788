#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "patch/Digest.h"
#include "patch/FileHandles.h"
#include "patch/PatchEntry.h"

namespace Vorn {

// Verifies one file against its entry: it must exist, have exactly the
// entry's size, and its digest text must equal the entry's hash. The owner
// calls Step while the state is running; Cancel may come from another thread.
class FileVerifier {
public:
    enum State : int32_t { kGood = 0, kCreated = 1, kCancelled = 2, kNotGood = 3, kRunning = 4 };
    enum Code : int32_t { kNone = 0, kCodeCancelled = 1, kMismatch = 2, kReadError = 3 };
    static constexpr uint32_t kDefaultBufferSize = 0x200000;

    // Checks the file `explicitName` when given, else the entry's installed
    // name, beneath `baseDirectory` without following links.
    FileVerifier(const PatchEntry& entry, bool md5, uint32_t bufferSize, std::optional<std::string> explicitName,
                 const std::string& baseDirectory);

    // Opens the file and checks its size; then each Step reads one buffer,
    // from below `available` bytes only: a file still being written in order
    // can be checked as far as it goes. The size is checked again at the end.
    void Begin();
    void Step(uint64_t available = UINT64_MAX);
    void Cancel();

    // Runs Begin and Step to the end (or until cancelled); returns the state.
    int32_t RunToEnd();

    int32_t GetState() const { return state_.load(); }
    int32_t GetCode() const { return code_.load(); }
    uint32_t BytesProcessed() const { return processed_.load(); }
    // Bytes hashed so far; only the owner's thread reads it.
    uint64_t Offset() const { return offset_; }

private:
    void End(int32_t state, int32_t code);

    PatchEntry entry_;
    std::string root_;
    std::string name_;
    uint32_t bufferSize_;
    std::vector<unsigned char> buffer_;
    std::unique_ptr<Reader> reader_;
    Digest digest_;
    uint64_t size_ = 0;
    uint64_t offset_ = 0;
    std::atomic<int32_t> state_{kCreated};
    std::atomic<int32_t> code_{kNone};
    std::atomic<bool> cancel_{false};
    std::atomic<uint32_t> processed_{0};
};

}  // namespace Vorn
