// What http_bench.sh and patch_bench.sh need around the programs they time:
//   bench_http_fixture serve ROOT
//       serves ROOT with the tests' nginx set-up on loopback, prints the base
//       URL on one line and keeps serving until SIGTERM or SIGINT.
//   bench_http_fixture make-files DIR COUNT LIST
//       writes COUNT files of 1 to 8 KiB of random bytes into DIR and their
//       download list ("name<TAB>size<TAB>MD5") into LIST. The same COUNT
//       always gives the same files.
//   bench_http_fixture make-tree ROOT FILES SMALL [LARGE_BYTES...]
//       publishes the tests' generated game in ROOT ("<name>.pat" files and
//       patchlist.txt) with SMALL small files and large files of the given
//       sizes, and writes one line per file into FILES:
//       "request path<TAB>installed name<TAB>size".
//   bench_http_fixture link-install FILES ROOT DIR
//       makes DIR a complete installation of the game in ROOT by hard links,
//       so that checking it reads the very bytes the server has.

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Crypt/MD5.h"
#include "support/GameTree.h"
#include "support/NginxServer.h"

namespace {

int Serve(const std::string& root)
{
    // Blocked before nginx starts so that no signal is lost between start and
    // wait; the child clears its own mask.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    testsupport::NginxServer nginx(root);
    std::printf("%s\n", nginx.BaseUrl().c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stop, &received);
    nginx.Stop();
    return 0;
}

int MakeFiles(const std::string& directory, unsigned long count, const std::string& listPath)
{
    std::mt19937_64 random(count);
    std::uniform_int_distribution<std::size_t> sizes(1024, 8192);
    std::ofstream list(listPath, std::ios::binary);
    std::string content;
    for (unsigned long i = 0; i < count; ++i) {
        content.resize(sizes(random));
        for (char& c : content)
            c = static_cast<char>(random());
        char name[32];
        std::snprintf(name, sizeof name, "f%05lu.bin", i);
        std::ofstream file(directory + "/" + name, std::ios::binary);
        file.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!file) {
            std::fprintf(stderr, "cannot write %s/%s\n", directory.c_str(), name);
            return 1;
        }
        list << name << '\t' << content.size() << '\t' << Mirev::Crypt::MD5::Text(content.data(), content.size())
             << '\n';
    }
    list.close();
    if (!list) {
        std::fprintf(stderr, "cannot write %s\n", listPath.c_str());
        return 1;
    }
    return 0;
}

int MakeTree(const std::string& root, const std::string& filesPath, int smallFiles,
             const std::vector<uint64_t>& largeSizes)
{
    const testsupport::GameTree tree(root, {smallFiles, largeSizes, 1});
    std::ofstream files(filesPath, std::ios::binary);
    for (const auto& file : tree.Files())
        files << file.Uri() << '\t' << file.name << '\t' << file.size << '\n';
    files.close();
    if (!files) {
        std::fprintf(stderr, "cannot write %s\n", filesPath.c_str());
        return 1;
    }
    return 0;
}

int LinkInstall(const std::string& filesPath, const std::string& root, const std::string& directory)
{
    namespace fs = std::filesystem;
    std::ifstream files(filesPath, std::ios::binary);
    std::string line;
    unsigned long linked = 0;
    while (std::getline(files, line)) {
        std::istringstream fields(line);
        std::string uri, name;
        std::getline(fields, uri, '\t');
        std::getline(fields, name, '\t');
        const fs::path target = fs::path(directory) / name;
        fs::create_directories(target.parent_path());
        fs::remove(target);
        fs::create_hard_link(fs::path(root) / (name + ".pat"), target);
        ++linked;
    }
    if (linked == 0) {
        std::fprintf(stderr, "no files listed in %s\n", filesPath.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "serve" && argc == 3)
            return Serve(argv[2]);
        if (command == "make-files" && argc == 5)
            return MakeFiles(argv[2], std::stoul(argv[3]), argv[4]);
        if (command == "make-tree" && argc >= 5) {
            std::vector<uint64_t> largeSizes;
            for (int i = 5; i < argc; ++i)
                largeSizes.push_back(std::stoull(argv[i]));
            return MakeTree(argv[2], argv[3], std::stoi(argv[4]), largeSizes);
        }
        if (command == "link-install" && argc == 5)
            return LinkInstall(argv[2], argv[3], argv[4]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_http_fixture %s: %s\n", command.c_str(), error.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: bench_http_fixture serve ROOT | make-files DIR COUNT LIST\n"
                 "       | make-tree ROOT FILES SMALL [LARGE_BYTES...] | link-install FILES ROOT DIR\n");
    return 2;
}
