#!/usr/bin/env bash
# Builds every libFuzzer target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz, then runs each executable named
# *_fuzzer found there for the given number of seconds (default 600).
# Further arguments go to every fuzzer, e.g. -max_len=65536.
#
#   bash scripts/fuzz.sh [seconds] [libFuzzer options...]
#
# Corpora stay in build-fuzz/corpus/<name>, so later runs start where earlier
# ones stopped; crashing inputs land in build-fuzz/artifacts/<name>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
[ $# -gt 0 ] && shift
bash "$root/scripts/setup.sh"

build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZARN_FUZZ=ON \
    -DZARN_BUILD_TESTS=OFF -DZARN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target fuzzers

mapfile -t fuzzers < <(find "$build" -type f -name '*_fuzzer' -perm -u+x | sort)
if [ ${#fuzzers[@]} -eq 0 ]; then
    echo "fuzz: no *_fuzzer executables in $build" >&2
    exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
for fuzzer in "${fuzzers[@]}"; do
    name=$(basename "$fuzzer")
    corpus="$build/corpus/$name"
    artifacts="$build/artifacts/$name"
    mkdir -p "$corpus" "$artifacts"
    echo "fuzz: $name for ${seconds}s"
    if ! "$fuzzer" "$corpus" -max_total_time="$seconds" -artifact_prefix="$artifacts/" \
            -print_final_stats=1 "$@" 2>"$build/$name.log"; then
        failed+=("$name")
        tail -n 60 "$build/$name.log" >&2
    else
        tail -n 12 "$build/$name.log"
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failed: ${failed[*]} (inputs in $build/artifacts, logs in $build/*.log)" >&2
    exit 1
fi
echo "fuzz: all ${#fuzzers[@]} fuzzers ran ${seconds}s without a finding"
