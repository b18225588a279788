/*
 * Serves pre-download lists and files from a local nginx for the tests. AddList writes each file,
 * and a list of name, size and MD5 lines, under the served "precede" folder. CommandLine gives a
 * run pointed at that server, with version "9.9.9" and part "2".
 */
#include "PrecedeServer.h"

#include <filesystem>
#include <fstream>

#include "foundation/Crypt/MD5.h"

namespace fs = std::filesystem;

namespace predownloadtest {

namespace {

std::string WriteFile(const std::string& path, const std::string& content)
{
    // Parent folders are made first, so names with subfolders such as "data/a.pak.pat" can be
    // written.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

testsupport::NginxServer::Options WithConfig(const std::string& extraServerConfig)
{
    testsupport::NginxServer::Options options;
    options.extraServerConfig = extraServerConfig;
    return options;
}

// nginx starts at construction, so the folders come first.
std::string MakeFolders(const PrecedeServer& server)
{
    // This runs in nginx_'s initializer, so root, data and game must be declared before nginx_ to
    // be set already; the returned folder is the one nginx serves.
    fs::create_directories(server.root / "server/precede");
    fs::create_directories(server.data);
    fs::create_directories(server.game);
    return server.root / "server";
}

}  // namespace

std::string ListLine(const std::string& name, const std::string& content)
{
    // Example: name "a" with 5000 bytes gives "a\t5000\t", then the content's MD5 text and a line
    // end.
    return name + "\t" + std::to_string(content.size()) + "\t" +
           Mirev::Crypt::MD5::Text(content.data(), content.size()) + "\n";
}

PrecedeServer::PrecedeServer(const std::string& extraServerConfig)
    : nginx_(MakeFolders(*this), WithConfig(extraServerConfig))
{
}

void PrecedeServer::AddList(const std::string& listName, const std::vector<ListFile>& files)
{
    std::string list;
    for (const auto& [name, content] : files) {
        list += ListLine(name, content);
        Serve(name, content);
    }
    // The list is written last, after every file it names.
    Serve(listName, list);
}

void PrecedeServer::Serve(const std::string& name, const std::string& content)
{
    WriteFile(server_ + "/precede/" + name, content);
}

std::string PrecedeServer::WriteInGame(const std::string& relative, const std::string& content)
{
    return WriteFile(game + relative, content);
}

PredownloadCommandLine PrecedeServer::CommandLine(const std::vector<std::string>& lists) const
{
    PredownloadCommandLine commandLine;
    commandLine.version = "9.9.9";
    commandLine.dataFolder = data;
    commandLine.baseUrl = BaseUrl();
    commandLine.current = "2";
    commandLine.language = 1;
    commandLine.listNames = lists;
    return commandLine;
}

}  // namespace predownloadtest
