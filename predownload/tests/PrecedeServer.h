#pragma once

#include <string>
#include <utility>
#include <vector>

#include "predownload/PredownloadCommandLine.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"

namespace predownloadtest {

// One file of a list: its name in the list and its content.
using ListFile = std::pair<std::string, std::string>;

// A player's machine and the pre-download server: the game folder (where the
// program lives, so "_precede" is below it), the launcher's data folder, and
// a real nginx serving the numbered lists and their files below "precede/".
class PrecedeServer {
public:
    // `extraServerConfig` goes into nginx's server block (e.g. "limit_rate 40k;").
    explicit PrecedeServer(const std::string& extraServerConfig = {});

    // Writes a list and serves its files.
    void AddList(const std::string& listName, const std::vector<ListFile>& files);
    // A file below the server's "precede/" folder, as it is.
    void Serve(const std::string& name, const std::string& content);
    // A file below the game folder.
    std::string WriteInGame(const std::string& relative, const std::string& content);

    std::string BaseUrl() const { return nginx_.Url("precede/"); }
    std::size_t Requests(const std::string& name) const { return nginx_.RequestCount("/precede/" + name); }

    // What the launcher would pass for `lists`: version "9.9.9", current "2".
    PredownloadCommandLine CommandLine(const std::vector<std::string>& lists) const;

    testsupport::TemporaryDirectory root;
    const std::string game = root / "game/";
    const std::string data = root / "data/";
    const std::string precede = game + "_precede/";

private:
    std::string server_ = root / "server";
    testsupport::NginxServer nginx_;
};

// "name<TAB>size<TAB>MD5\n".
std::string ListLine(const std::string& name, const std::string& content);

}  // namespace predownloadtest
