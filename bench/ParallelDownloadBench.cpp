// Eight downloads at once over one nginx on loopback, each written to a file
// and hashed with MD5 on the way:
//   ours    eight HttpWriteFile, each on its own asynchronous session, as
//           eight list downloaders would run them (and one alone, for scale)
//   peers   eight curl processes piping into tee and md5sum, and aria2c -j 8
//           checking an MD5 per file
// Besides the ratios it prints, per run of ours, how much of the wall time
// the transport's callback threads ran ("busy") and ran or waited for a CPU
// ("wanted"): every write and digest update of every transfer runs on them,
// so two threads that want a CPU nearly all the time would cap the
// throughput, however loaded the machine is; the thread of ours that wanted
// most besides them is the transport's event thread.
//
// environment: PARALLEL_MIB (size of each file, 128), TMPDIR (where files go)
// Run it niced on a quiet machine from a Release build.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "foundation/Crypt/MD5.h"
#include "http/HttpSession.h"
#include "http/HttpWriteFile.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"

extern char** environ;

namespace {

using Mirev::Http::HttpSession;
using Mirev::Http::HttpWriteFile;
using Mirev::Http::WriteInfo;
using Mirev::SmartPointer::SharedPtr;
namespace fs = std::filesystem;

constexpr int kTransfers = 8;

// The served files, their digests and a folder for the downloads.
class Served {
public:
    static Served& Get()
    {
        static Served served;
        return served;
    }

    std::string Url(int i) const { return nginx_->Url(Name(i)); }
    const std::string& Md5(int i) const { return md5_[static_cast<std::size_t>(i)]; }
    std::string Output(int i) const { return output_ + "/" + Name(i); }
    const std::string& OutputFolder() const { return output_; }
    uint64_t FileBytes() const { return fileBytes_; }

    // Empties the download folder and writes its dirty pages out, so that
    // every run starts from the same state.
    void Clear() const
    {
        for (const auto& entry : fs::directory_iterator(output_))
            fs::remove_all(entry.path());
        ::sync();
    }

private:
    Served()
    {
        const char* mib = std::getenv("PARALLEL_MIB");
        fileBytes_ = (mib ? std::stoull(mib) : 128u) << 20;
        for (int i = 0; i < kTransfers; ++i) {
            const std::string content = testsupport::RandomBytes(fileBytes_, static_cast<unsigned>(i + 1));
            root_.WriteFile(Name(i), content);
            md5_.push_back(Mirev::Crypt::MD5::Text(content.data(), content.size()));
        }
        output_ = root_.Path() + "-out";
        fs::create_directories(output_);
        nginx_ = std::make_unique<testsupport::NginxServer>(root_.Path());
    }
    ~Served() { fs::remove_all(output_); }

    static std::string Name(int i) { return "f" + std::to_string(i) + ".bin"; }

    testsupport::TemporaryDirectory root_;
    std::string output_;
    uint64_t fileBytes_ = 0;
    std::vector<std::string> md5_;
    std::unique_ptr<testsupport::NginxServer> nginx_;
};

// Seconds each thread of this process has run, and waited to run.
struct ThreadTimes {
    double ran = 0;
    double waited = 0;
};

std::map<pid_t, ThreadTimes> TimesOfThreads()
{
    std::map<pid_t, ThreadTimes> times;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long ranNs = 0, waitedNs = 0;
        if (schedstat >> ranNs >> waitedNs)
            times[static_cast<pid_t>(std::stol(task.path().filename().string()))] = {ranNs / 1e9, waitedNs / 1e9};
    }
    return times;
}

// Runs `count` HttpWriteFile downloads at once and waits for all of them.
// Adds the threads the notifications came on to `callbackThreads`.
bool DownloadWithWriters(int count, std::set<pid_t>& callbackThreads, std::string& failure)
{
    const Served& served = Served::Get();
    std::mutex lock;
    std::condition_variable finished;
    int left = count;
    std::vector<int32_t> results(static_cast<std::size_t>(count), -1);
    std::vector<std::unique_ptr<HttpWriteFile>> writers;
    for (int i = 0; i < count; ++i) {
        SharedPtr<HttpSession> session(new HttpSession(HttpSession::kAsynchronous, true));
        auto writer = std::make_unique<HttpWriteFile>(session, served.Url(i), served.Output(i));
        writer->EnableMD5();
        writer->SetCallback([&, i](WriteInfo info) {
            std::lock_guard guard(lock);
            callbackThreads.insert(::gettid());
            if (info.type >= WriteInfo::kCompleted) {
                results[static_cast<std::size_t>(i)] = info.type;
                if (--left == 0)
                    finished.notify_all();
            }
            return 0;
        });
        writers.push_back(std::move(writer));
    }
    for (auto& writer : writers)
        if (!writer->Start()) {
            failure = "a download did not start";
            return false;
        }
    {
        std::unique_lock guard(lock);
        if (!finished.wait_for(guard, std::chrono::minutes(10), [&] { return left == 0; })) {
            failure = "downloads did not finish";
            return false;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (results[static_cast<std::size_t>(i)] != WriteInfo::kCompleted ||
            writers[static_cast<std::size_t>(i)]->GetMD5Text() != served.Md5(i)) {
            failure = "download " + std::to_string(i) + " ended with " +
                      std::to_string(results[static_cast<std::size_t>(i)]) + " or a wrong digest";
            return false;
        }
    }
    return true;
}

void OursWriteFile(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const Served& served = Served::Get();
    std::set<pid_t> callbackThreads;
    std::string failure;
    // The transport starts its threads on first use; start them outside the clock.
    if (!DownloadWithWriters(1, callbackThreads, failure)) {
        state.SkipWithError(failure.c_str());
        return;
    }
    served.Clear();
    const auto before = TimesOfThreads();
    double wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!DownloadWithWriters(count, callbackThreads, failure)) {
            state.SkipWithError(failure.c_str());
            return;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        served.Clear();
        state.ResumeTiming();
    }
    // Shares of the wall time: {wanted, busy}, the most wanting first.
    std::vector<std::pair<double, double>> callbacks, others;
    for (const auto& [tid, times] : TimesOfThreads()) {
        if (tid == ::gettid() || wall <= 0)
            continue;
        const auto it = before.find(tid);
        const ThreadTimes start = it == before.end() ? ThreadTimes{} : it->second;
        const double ran = times.ran - start.ran, waited = times.waited - start.waited;
        (callbackThreads.count(tid) ? callbacks : others).push_back({(ran + waited) / wall, ran / wall});
    }
    std::sort(callbacks.rbegin(), callbacks.rend());
    std::sort(others.rbegin(), others.rend());
    for (std::size_t i = 0; i < callbacks.size() && i < 4; ++i) {
        state.counters["cb" + std::to_string(i + 1) + "_busy"] = callbacks[i].second;
        state.counters["cb" + std::to_string(i + 1) + "_wanted"] = callbacks[i].first;
    }
    if (!others.empty()) {
        state.counters["event_busy"] = others.front().second;
        state.counters["event_wanted"] = others.front().first;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * served.FileBytes()) * count);
}

// Starts `argv` and returns its pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    return ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

bool WaitAll(const std::vector<pid_t>& pids)
{
    bool ok = true;
    for (const pid_t pid : pids) {
        int status = 0;
        ok = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

std::string FirstWord(const std::string& path)
{
    std::ifstream file(path);
    std::string word;
    file >> word;
    for (char& c : word)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
}

void CurlProcesses(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const Served& served = Served::Get();
    served.Clear();
    for (auto _ : state) {
        std::vector<pid_t> pids;
        for (int i = 0; i < count; ++i)
            pids.push_back(Spawn({"sh", "-c", "curl -sf \"$1\" | tee \"$2\" | md5sum > \"$2.md5\"", "sh",
                                  served.Url(i), served.Output(i)}));
        if (!WaitAll(pids)) {
            state.SkipWithError("curl failed");
            return;
        }
        state.PauseTiming();
        for (int i = 0; i < count; ++i)
            if (FirstWord(served.Output(i) + ".md5") != served.Md5(i)) {
                state.SkipWithError("curl wrote a wrong file");
                return;
            }
        served.Clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * served.FileBytes()) * count);
}

void Aria2c(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const Served& served = Served::Get();
    const std::string list = served.OutputFolder() + ".urls";
    {
        std::ofstream urls(list);
        for (int i = 0; i < count; ++i) {
            std::string md5 = served.Md5(i);
            for (char& c : md5)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            urls << served.Url(i) << "\n  checksum=md5=" << md5 << "\n";
        }
    }
    served.Clear();
    for (auto _ : state) {
        const pid_t pid = Spawn({"aria2c", "--no-conf=true", "-j", std::to_string(count), "-x", "1", "-i", list, "-d",
                                 served.OutputFolder(), "--allow-overwrite=true", "--auto-file-renaming=false",
                                 "--file-allocation=none", "--console-log-level=warn", "--summary-interval=0",
                                 "--quiet=true"});
        if (!WaitAll({pid})) {
            state.SkipWithError("aria2c failed or a checksum did not match");
            return;
        }
        state.PauseTiming();
        served.Clear();
        state.ResumeTiming();
    }
    fs::remove(list);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * served.FileBytes()) * count);
}

}  // namespace

BENCHMARK(OursWriteFile)->Arg(1)->Arg(kTransfers)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CurlProcesses)->Arg(1)->Arg(kTransfers)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Aria2c)->Arg(kTransfers)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string eight = "/" + std::to_string(kTransfers) + "/iterations:3/real_time";
    RatioReporter reporter({
        {"OursWriteFile/1/iterations:3/real_time", "CurlProcesses/1/iterations:3/real_time", 1.0},
        {"OursWriteFile" + eight, "CurlProcesses" + eight, 1.0},
        {"OursWriteFile" + eight, "Aria2c" + eight, 1.0},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.AllMet() ? 0 : 1;
}
