#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The newest signature timestamp accepted so far for each signed file of
// this install, so that an older signed file served later (a replay that
// would hold the player on an old update) is refused. Kept in the data
// folder as "zarnsignatures.txt" (one "<timestamp>\t<address>" line per
// file), replaced safely and 0600, and read and written under the lock file
// beside it, which the launcher and the pre-download program share.
class AcceptedSignatures {
public:
    static constexpr const char* kFileName = "zarnsignatures.txt";
    static constexpr const char* kLockFileName = "zarnsignatures.lock";

    // `directory` ends with the separator; empty keeps nothing and accepts
    // every timestamp.
    explicit AcceptedSignatures(std::string directory);

    // Thread-safe. Records `timestamp` for `address` unless a newer one is
    // already recorded; then answers false and gives that one in `newest`.
    // The same timestamp again is accepted (the file fetched once more).
    bool Accept(const std::string& address, int64_t timestamp, int64_t* newest = nullptr) const;

    // The recorded timestamp of `address`, if any.
    std::optional<int64_t> Newest(const std::string& address) const;

private:
    std::string directory_;
};
