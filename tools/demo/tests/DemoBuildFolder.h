#pragma once

#include <filesystem>
#include <string>

// A build folder for scripts/demo.sh made of links to this build's real
// servers, tools and stand-ins, so that a test can put its own launcher
// beside them.
inline void LinkDemoBuildFolder(const std::string& build)
{
    for (const std::string program : {"tools/demo/zarnauthdemo", "tools/demo/zarndemogen", "tools/demo/zarnfakegame",
                                      "tools/zarntool"}) {
        std::filesystem::create_directories(std::filesystem::path(build + "/" + program).parent_path());
        std::filesystem::create_symlink(std::string(ZARN_BUILD_DIR) + "/" + program, build + "/" + program);
    }
}
