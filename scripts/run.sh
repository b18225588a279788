#!/usr/bin/env bash
# Installs what is missing, builds every program in release mode and runs what
# exists so far: the console stub, the operators' tool and the benchmarks of the
# digests and the settings scripts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"

"$build/download/zarndownload" && echo "zarndownload: exit code 0"
"$build/tools/zarntool" --help || true
"$build/bench/bench_digests" || echo "bench_digests: a ratio is below its target"
"$build/bench/bench_script" || echo "bench_script: a ratio is below its target"
