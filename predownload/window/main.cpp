// zarnpredownload: fetches the next game update ahead of its release.

#include "platform/CommandLine.h"
#include "platform/UserPaths.h"
#include "predownload/PredownloadApp.h"

int main(int argc, char** argv)
{
    // Before Qt takes its own switches out of argv.
    platform::SetProcessArguments(argc, argv);
    PredownloadApp application(platform::ExecutableDirectory() + "/");
    return application.InitInstance(argc, argv, platform::ProcessArguments());
}
