#!/usr/bin/env bash
# The download rate cap against curl's, on one nginx on loopback: zarntool
# patch --limit-rate 4M fetching a tree of several large files with four
# downloads (and split ranges) in flight, beside curl --limit-rate 4M fetching
# one file of the same size. Both run for about DURATION seconds; prints each
# measured rate over the cap (target within 0.90 to 1.10) and marks a miss
# "OUT OF RANGE"; exits 1 only when a program failed.
#
# usage: bench/rate_bench.sh [BUILD_DIR]     (default: build-bench, Release)
# environment: RATE_MIB (4), DURATION (20), BENCH_TMP (temp dir root)
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$source_dir/build-bench}
rate_mib=${RATE_MIB:-4}
duration=${DURATION:-20}

for program in nginx curl /usr/bin/time; do
    command -v "$program" >/dev/null || { echo "rate_bench: $program is missing; run scripts/setup.sh" >&2; exit 1; }
done
if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DZARN_BUILD_TESTS=ON -DZARN_BUILD_BENCHMARKS=ON >/dev/null
fi
ninja -C "$build_dir" --quiet zarntool bench_http_fixture >&2
zarntool=$build_dir/tools/zarntool
fixture=$build_dir/bench/bench_http_fixture

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/zarn-rate-bench.XXXXXX")
bench_name=rate_bench
source "$source_dir/bench/bench_common.sh"

cap=$((rate_mib * 1024 * 1024))
total=$((cap * duration))
# Eight large files, so that four downloads run at once through the run.
files=8
each=$((total / files))
sizes=()
for _ in $(seq "$files"); do
    sizes+=("$each")
done
echo "generating $files files of $((each / 1048576)) MiB ..." >&2
"$fixture" make-tree "$work/tree" "$work/tree.files" 1 "${sizes[@]}"
head -c "$total" /dev/urandom >"$work/tree/one.bin"
cat "$work/tree"/* >/dev/null 2>&1 || true
serve "$work/tree"

tree_bytes=$(awk -F'\t' '{ s += $3 } END { print s }' "$work/tree.files")
timed ours "$zarntool" patch --limit-rate "${rate_mib}M" --patch-url "$base_url" --master-url "$base_url" \
    --dir "$work/install" --threads 4 --segments 4 --split-size $((16 * 1024 * 1024)) --quiet
[ "$status" -eq 0 ] || { fail "zarntool patch exited with $status"; cat "$work/ours.out" "$work/ours.err" >&2; }
ours_seconds=$seconds
timed peer curl --silent --show-error --limit-rate "${rate_mib}M" -o "$work/one.out" "${base_url}one.bin"
[ "$status" -eq 0 ] || fail "curl exited with $status"
peer_seconds=$seconds

printf "%-40s %12s %10s %10s   %s\n" "case" "bytes" "seconds" "rate/cap" "result"
row() {
    awk -v label="$1" -v bytes="$2" -v s="$3" -v cap="$cap" 'BEGIN {
        ratio = bytes / s / cap
        printf "%-40s %12d %10.3f %10.3f   %s\n", label, bytes, s, ratio,
               (ratio >= 0.9 && ratio <= 1.1) ? "ok" : "OUT OF RANGE"
    }'
}
row "zarntool patch --limit-rate ${rate_mib}M (4 files)" "$tree_bytes" "$ours_seconds"
row "curl --limit-rate ${rate_mib}M (1 file)" "$total" "$peer_seconds"
[ "$failures" -eq 0 ]
