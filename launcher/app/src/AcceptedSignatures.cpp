#include "app/AcceptedSignatures.h"

#include <charconv>
#include <map>
#include <mutex>
#include <string_view>

#include "foundation/Stream/FileContents.h"
#include "host/TextLines.h"
#include "platform/PrivateFiles.h"

namespace {

// The file lock orders processes; the open-file-description lock also orders
// threads, but a mutex keeps them from opening the file at the same time.
std::mutex g_storeLock;

std::map<std::string, int64_t> ReadStore(const std::string& path)
{
    std::map<std::string, int64_t> store;
    const auto content = Mirev::Stream::ReadFileContents(path);
    if (!content)
        return store;
    for (const std::string_view line : SplitLines(*content)) {
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos)
            continue;
        int64_t timestamp = 0;
        const auto [end, error] = std::from_chars(line.data(), line.data() + tab, timestamp);
        if (error != std::errc() || end != line.data() + tab)
            continue;
        store[std::string(line.substr(tab + 1))] = timestamp;
    }
    return store;
}

}  // namespace

AcceptedSignatures::AcceptedSignatures(std::string directory) : directory_(std::move(directory)) {}

bool AcceptedSignatures::Accept(const std::string& address, int64_t timestamp, int64_t* newest) const
{
    if (directory_.empty())
        return true;
    std::lock_guard guard(g_storeLock);
    const platform::PrivateFileLock lock(directory_ + kLockFileName);
    const std::string path = directory_ + kFileName;
    auto store = ReadStore(path);
    const auto known = store.find(address);
    if (known != store.end() && known->second > timestamp) {
        if (newest)
            *newest = known->second;
        return false;
    }
    if (known != store.end() && known->second == timestamp)
        return true;
    store[address] = timestamp;
    std::string text;
    for (const auto& [name, seconds] : store)
        text += std::to_string(seconds) + "\t" + name + "\n";
    // A store that cannot be written costs only the replay check of the next
    // run; the file in hand has been verified.
    platform::ReplacePrivateFile(path, text);
    return true;
}

std::optional<int64_t> AcceptedSignatures::Newest(const std::string& address) const
{
    if (directory_.empty())
        return std::nullopt;
    std::lock_guard guard(g_storeLock);
    const platform::PrivateFileLock lock(directory_ + kLockFileName);
    const auto store = ReadStore(directory_ + kFileName);
    const auto known = store.find(address);
    if (known == store.end())
        return std::nullopt;
    return known->second;
}
