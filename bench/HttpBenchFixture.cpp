// What http_bench.sh needs around the programs it times:
//   bench_http_fixture serve ROOT
//       serves ROOT with the tests' nginx set-up on loopback, prints the base
//       URL on one line and keeps serving until SIGTERM or SIGINT.
//   bench_http_fixture make-files DIR COUNT LIST
//       writes COUNT files of 1 to 8 KiB of random bytes into DIR and their
//       download list ("name<TAB>size<TAB>MD5") into LIST. The same COUNT
//       always gives the same files.

#include <signal.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <random>
#include <string>

#include "foundation/Crypt/MD5.h"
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

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "serve" && argc == 3)
            return Serve(argv[2]);
        if (command == "make-files" && argc == 5)
            return MakeFiles(argv[2], std::stoul(argv[3]), argv[4]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_http_fixture %s: %s\n", command.c_str(), error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_http_fixture serve ROOT | make-files DIR COUNT LIST\n");
    return 2;
}
