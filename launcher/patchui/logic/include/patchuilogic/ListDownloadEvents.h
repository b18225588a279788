#pragma once

#include <cstdint>
#include <string>

#include "http/ListDownloadManager.h"

// What the list downloader's events and a failed start mean to those who run
// it: the list download window and the pre-download program read them alike.

// The downloader's own error events (10 to 14), whose type is the error's kind.
bool IsListErrorEvent(int32_t type);

// The file an event names, empty when it names none.
std::string EventFileName(const Mirev::Http::ManagerInfo& info);

// Why a downloader's Start returned false (no event follows it): the local
// list could not be written (kind 12, the file) or the list not be fetched
// (kind 13, its address); code is the error number.
struct ListStartFailure {
    int kind = 0;
    int64_t code = 0;
    std::string file;
};
ListStartFailure StartFailure(const Mirev::Http::ListDownloadManager& downloader, const std::string& localListPath,
                              const std::string& listUrl);
