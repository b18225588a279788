#!/usr/bin/env bash
# Builds every libFuzzer target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz, then runs each executable named
# *_fuzzer found there for the given number of seconds (default 600).
# Further arguments go to every fuzzer after its own flags, so they win,
# e.g. -max_len=65536.
#
#   bash scripts/fuzz.sh [seconds] [libFuzzer options...]
#
# A fuzzer NAME built from DIR/fuzz/Source.cpp keeps its seeds in
# DIR/fuzz/NAME/ (read, never written) and its own flags, at least -max_len,
# on the one line of DIR/fuzz/NAME.options.
#
# Corpora stay in build-fuzz/corpus/<name>, so later runs start where earlier
# ones stopped; crashing inputs land in build-fuzz/artifacts/<name>/.
#
# Environment: FUZZERS="name ..." builds and runs only those; ZARN_BUILD_LOCK
# names a lock file the build step takes (flock), for machines whose builds
# must not overlap.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
[ $# -gt 0 ] && shift
bash "$root/scripts/setup.sh"

build="$root/build-fuzz"
read -r -a selected <<<"${FUZZERS:-}"
targets=("${selected[@]}")
[ ${#targets[@]} -eq 0 ] && targets=(fuzzers)
locked=()
[ -n "${ZARN_BUILD_LOCK:-}" ] && locked=(flock "$ZARN_BUILD_LOCK")
"${locked[@]}" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZARN_FUZZ=ON \
    -DZARN_BUILD_TESTS=OFF -DZARN_BUILD_BENCHMARKS=OFF >/dev/null
"${locked[@]}" cmake --build "$build" --target "${targets[@]}"

if [ ${#selected[@]} -gt 0 ]; then
    fuzzers=()
    for name in "${selected[@]}"; do
        fuzzers+=("$(find "$build" -type f -name "$name" -perm -u+x | head -n1)")
    done
else
    mapfile -t fuzzers < <(find "$build" -type f -name '*_fuzzer' -perm -u+x | sort)
fi
if [ ${#fuzzers[@]} -eq 0 ] || [ -z "${fuzzers[0]}" ]; then
    echo "fuzz: no *_fuzzer executables in $build" >&2
    exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The source tree's fuzz/ folders, without the build folders.
fuzz_folders=$(find "$root" -path "$root/build*" -prune -o -type d -name fuzz -print)

failed=()
for fuzzer in "${fuzzers[@]}"; do
    name=$(basename "$fuzzer")
    corpus="$build/corpus/$name"
    artifacts="$build/artifacts/$name"
    mkdir -p "$corpus" "$artifacts"
    seeds=()
    flags=()
    for folder in $fuzz_folders; do
        [ -d "$folder/$name" ] && seeds+=("$folder/$name")
        if [ -f "$folder/$name.options" ]; then
            read -r -a flags <"$folder/$name.options" || true
        fi
    done
    [ ${#seeds[@]} -eq 0 ] && echo "fuzz: $name has no seeds (fuzz/$name/ beside its source)" >&2
    echo "fuzz: $name for ${seconds}s ${flags[*]}"
    if ! "$fuzzer" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -artifact_prefix="$artifacts/" \
            -print_final_stats=1 "${flags[@]}" "$@" 2>"$build/$name.log"; then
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
