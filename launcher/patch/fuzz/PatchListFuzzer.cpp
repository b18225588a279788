// Patch lists come from the network: any bytes must parse to a result code
// without a crash or an overread, and every accepted entry must be safe.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <string_view>
#include <vector>

#include "patch/PatchList.h"
#include "patch/PatchPaths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Vorn::PatchEntry> entries;
    bool md5 = false;
    Vorn::PatchListTotals totals;
    std::atomic<bool> cancel{false};
    const int result =
        Vorn::ParsePatchList(std::string_view(reinterpret_cast<const char*>(data), size), entries, md5, totals, cancel);
    if (result != Vorn::kParsed && result != Vorn::kListInvalid)
        std::abort();
    for (const Vorn::PatchEntry& entry : entries) {
        if (entry.name[Vorn::PatchEntry::kNameSize - 1] != '\0' || entry.hash[Vorn::PatchEntry::kHashSize - 1] != '\0' ||
            !Vorn::IsSafeEntryName(entry.Name()) || entry.size < 0)
            std::abort();
    }
    return 0;
}
