#include "settings/EnvironmentReport.h"

#include "platform/FileSystem.h"
#include "platform/Process.h"

void EnvironmentReport::Start(const std::string& dataDirectory, const std::string& reportProgram)
{
    outputPath_ = platform::JoinPath(dataDirectory, kFileName);
    waiting_ = false;
    // A report that stays would be announced as the new one, so then nothing is.
    if (!platform::RemoveFile(outputPath_) && platform::FileExists(outputPath_))
        return;
    // The path goes as one argument; the report program also joins a path
    // that arrives split at its blanks.
    waiting_ = platform::StartProgram(reportProgram, {"/t", outputPath_});
}

bool EnvironmentReport::Poll()
{
    if (!waiting_ || !platform::FileExists(outputPath_))
        return false;
    waiting_ = false;
    return true;
}

