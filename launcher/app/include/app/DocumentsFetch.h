#pragma once

#include <string>

// Downloads `url` into `dataDirectory` + `fileName`, synchronously with 30 s
// for every phase, 60 s in all, and at most 4 MiB. On failure the player sees numbered error 106 with the
// local path when the file could not be made or written, otherwise 103 with
// "WinHTTP Error:<code>" (an HTTP status or a transport error number). With
// a signature key pinned the download is used only once UpdateSignatures()
// accepts it; a refusal shows its own numbered error (150 to 152) and leaves
// the earlier copy as it was.
// `errorCode`, when given, receives that code (0 after success).
bool FetchToDocuments(const std::string& dataDirectory, const std::string& url, const std::string& fileName,
                      int* errorCode = nullptr);
