#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "patch/PatchEntry.h"

namespace Vorn {

// Totals published while a list is parsed, read by the windows' polling.
struct PatchListTotals {
    std::atomic<int32_t> entries{0};
    std::atomic<int32_t> gEntries{0};

    void AddBytes(int64_t bytes)
    {
        std::lock_guard guard(bytesLock_);
        totalBytes_ += bytes;
    }
    int64_t TotalBytes() const
    {
        std::lock_guard guard(bytesLock_);
        return totalBytes_;
    }
    void Reset()
    {
        entries = 0;
        gEntries = 0;
        std::lock_guard guard(bytesLock_);
        totalBytes_ = 0;
    }

private:
    mutable std::mutex bytesLock_;
    int64_t totalBytes_ = 0;
};

enum ParseResult : int {
    kParsed = 0,
    kParseCancelled = 1,
    kListInvalid = 20,
};

// Parses patch-list text into `entries` (appended in list order). Each line is
// "name TAB hash TAB size TAB source" with an optional "TAB mark", LF or CR LF
// ended (the last line may lack it); '?' in a name stands for a space. The
// first line's hash switches `md5Mode` on when it has 32 or more characters.
// Any line that does not fit, or whose name could leave the installation,
// rejects the whole list with kListInvalid, and so do two entries that would
// use one file (or a file as another's folder).
int ParsePatchList(std::string_view text, std::vector<PatchEntry>& entries, bool& md5Mode, PatchListTotals& totals,
                   const std::atomic<bool>& cancel);

// The same for a list file; kListInvalid when it cannot be read.
int ParsePatchListFile(const std::string& path, std::vector<PatchEntry>& entries, bool& md5Mode,
                       PatchListTotals& totals, const std::atomic<bool>& cancel);

}  // namespace Vorn
