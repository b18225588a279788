#include "app/PlatformUpdateSwitches.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/SignedFileCheck.h"
#include "host/TextLines.h"
#include "http/HttpAccess.h"

namespace {

constexpr int kSynchronous = 0;
constexpr int kTimeoutMs = 30000;
// One read into a buffer of 2048 bytes that keeps its last byte for the end
// of the text: a file that fills the read is taken as not meant for this.
constexpr uint64_t kReadLimit = 2047;
constexpr uint32_t kBufferSize = 4096;

// The body, or nothing on failure.
std::optional<std::string> ReadBody(const std::string& url)
{
    using Mirev::Http::HttpAccess;
    using Mirev::Http::HttpSession;
    using Mirev::SmartPointer::SharedPtr;
    SharedPtr<HttpSession> session(new HttpSession(kSynchronous, false));
    SharedPtr<HttpAccess> access(new HttpAccess(session, url, kBufferSize));
    access->SetTimeouts(kTimeoutMs, kTimeoutMs, kTimeoutMs, kTimeoutMs);
    int status = 0;
    if (!access->Get() || !access->GetStatusCode(&status) || status != 200)
        return std::nullopt;
    std::string body(kReadLimit, '\0');
    uint64_t total = 0;
    while (total < kReadLimit) {
        uint64_t available = 0;
        if (!access->QueryDataAvailable(&available))
            return std::nullopt;
        if (available == 0)
            break;
        uint64_t read = 0;
        if (!access->ReadData(body.data() + total, std::min(available, kReadLimit - total), &read))
            return std::nullopt;
        if (read == 0)
            break;
        total += read;
    }
    body.resize(total);
    return body;
}

}  // namespace

void ReadPlatformUpdateSwitches(Configuration& config)
{
    const auto body = ReadBody(config.endpoints.Record().managementUrl);
    if (!body || body->empty() || body->size() >= kReadLimit)
        return;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(body->data()), body->size());
    // A refused file switches nothing on; the management file's own fetch,
    // which follows, tells the player.
    if (UpdateSignatures().Check(bytes, config.endpoints.Record().managementUrl))
        return;
    for (const std::string_view line : SplitLines(*body)) {
        if (line.size() < 2 || line.front() == ';')
            continue;
        const auto pair = SplitKeyValue(line);
        if (pair && (pair->key == "IsWin10StoreUpdateEnable" || pair->key == "IsSteamUpdateEnable"))
            config.management.Insert(std::string(pair->key), std::string(pair->value));
    }
}
