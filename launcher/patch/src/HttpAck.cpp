#include "patch/HttpAck.h"

#include <algorithm>
#include <cstring>

#include "patch/PatchHttpDownload.h"

namespace Vorn {

bool HttpAck::Check(const std::string& baseUrl, int timeoutMs)
{
    HttpSession session;
    HttpConnect connect;
    if (!session.Open() || !connect.Connect(session, baseUrl))
        return false;
    PatchEntry probe;
    std::strcpy(probe.name, "version.ver");
    probe.source = 'p';
    PatchHttpDownload transfer(connect, probe, false);
    transfer.SetTimeout(timeoutMs);
    // A server that keeps the probe busy is no better than one that fails it.
    transfer.SetDeadline(std::max(timeoutMs, kTimeoutMs));
    transfer.SetBodyLimit(kSizeLimit);
    transfer.StartWithoutFile(baseUrl);
    transfer.Wait();
    return transfer.GetState() == PatchHttpDownload::kSucceeded;
}

}  // namespace Vorn
