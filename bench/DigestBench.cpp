// Our MD5 and CRC-32 against OpenSSL's MD5 and zlib's crc32 on the same
// buffers, in one run. Prints the throughput ratios at the end and exits
// non-zero when one is below its target.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "foundation/Crypt/Crc32.h"
#include "foundation/Crypt/MD5.h"

namespace {

// Built once, on the first call, as a function-local static: 64 MiB of bytes from an mt19937
// seeded with 1. Every benchmark in every run therefore hashes the same data. kLarge is the whole
// buffer, so no size read here goes past its end.
const std::vector<unsigned char>& Buffer()
{
    static std::vector<unsigned char> data = [] {
        // 64u << 20 is 67,108,864 bytes, the same as kLarge. Each generator() value is 32 bits,
        // and the cast keeps only its low byte.
        std::vector<unsigned char> bytes(64u << 20);
        std::mt19937 generator(1);
        for (auto& b : bytes)
            b = static_cast<unsigned char>(generator());
        return bytes;
    }();
    return data;
}

void OursMd5(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto& data = Buffer();
    // A new MD5 object is made in each iteration, so setup, update and final are all timed, as
    // OpenSSL's Init, Update and Final are below.
    for (auto _ : state) {
        Mirev::Crypt::MD5 md5;
        md5.Update(data.data(), size);
        benchmark::DoNotOptimize(md5.Final());
    }
    // This sets the bytes_per_second counter that RatioReporter reads for a Throughput pair. For
    // example, 1000 iterations at 1 MiB count 1,048,576,000 bytes over the measured time.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void OpensslMd5(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto& data = Buffer();
    // The context is allocated once, outside the timed loop. Each iteration re-initialises it with
    // EVP_DigestInit_ex, so only hashing is timed.
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex(context, EVP_md5(), nullptr);
        EVP_DigestUpdate(context, data.data(), size);
        EVP_DigestFinal_ex(context, digest, &length);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(context);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void OursCrc32(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto& data = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(Mirev::Crypt::Crc32::Compute(data.data(), size));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void ZlibCrc32(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto& data = Buffer();
    // An initial value of 0 starts a fresh CRC in zlib. The length is cast to uInt because that is
    // zlib's length type, and 64 MiB fits in it.
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, data.data(), static_cast<uInt>(size)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Both sizes must stay at or below Buffer()'s 64 MiB.
constexpr int64_t kSmall = 1 << 20;
constexpr int64_t kLarge = 64 << 20;

}  // namespace

BENCHMARK(OursMd5)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(OpensslMd5)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(OursCrc32)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(ZlibCrc32)->Arg(kSmall)->Arg(kLarge);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::vector<RatioReporter::Pair> pairs;
    for (int64_t size : {kSmall, kLarge}) {
        // This builds names such as "OursMd5/1048576", which is how Google Benchmark names a run
        // with one Arg. RatioReporter looks results up by exactly these strings, so a name that
        // doesn't match reads as 0 and fails its pair.
        const std::string arg = "/" + std::to_string(size);
        // Our MD5 must reach 90% of OpenSSL's throughput, and our CRC-32 must at least match
        // zlib's.
        pairs.push_back({"OursMd5" + arg, "OpensslMd5" + arg, 0.9});
        pairs.push_back({"OursCrc32" + arg, "ZlibCrc32" + arg, 1.0});
    }
    RatioReporter reporter(pairs);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The exit code is 1 when any pair was below its target. AllMet reflects the ratios computed
    // in Finalize, at the end of the run.
    return reporter.AllMet() ? 0 : 1;
}
