#!/usr/bin/env bash
# zarntool against the usual command-line tools, on one nginx on loopback:
#   fetch          1 GiB file with MD5   vs  curl -o FILE && md5sum FILE
#   list-download  5000 small files      vs  aria2c -j 1 -i urls.txt
# Each side runs ROUNDS times in the same order on the same files and the best
# time counts. Prints a table with the ratios (ours / peer) and marks missed
# targets "BELOW TARGET"; exits 0 then too, and 1 only when a program failed or
# produced wrong files.
#
# usage: bench/http_bench.sh [BUILD_DIR]     (default: build-bench, Release)
# environment: BIG_MIB (1024), SMALL_FILES (5000), ROUNDS (2), BENCH_TMP (temp dir root)
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$source_dir/build-bench}
big_mib=${BIG_MIB:-1024}
small_files=${SMALL_FILES:-5000}
rounds=${ROUNDS:-2}

for program in nginx curl aria2c md5sum /usr/bin/time; do
    command -v "$program" >/dev/null || { echo "http_bench: $program is missing; run scripts/setup.sh" >&2; exit 1; }
done

# The fixture program needs the test helpers, so tests stay on in this build.
if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DZARN_BUILD_TESTS=ON -DZARN_BUILD_BENCHMARKS=ON >/dev/null
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build_dir/CMakeCache.txt")
[ "$build_type" = Release ] || echo "http_bench: warning: $build_dir is a $build_type build, not Release" >&2
if ! ninja -C "$build_dir" -t targets all | grep '^bench_http_fixture:' >/dev/null; then
    echo "http_bench: $build_dir has no bench_http_fixture; configure it with -DZARN_BUILD_TESTS=ON" >&2
    exit 1
fi
ninja -C "$build_dir" --quiet zarntool bench_http_fixture >&2
zarntool=$build_dir/tools/zarntool
fixture=$build_dir/bench/bench_http_fixture

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/zarn-http-bench.XXXXXX")
bench_name=http_bench
source "$source_dir/bench/bench_common.sh"

load_at_start=$(cut -d' ' -f1-3 /proc/loadavg)
echo "preparing files in $work ..." >&2
mkdir -p "$work/root/small"
head -c "$((big_mib * 1024 * 1024))" /dev/urandom >"$work/root/big.bin"
"$fixture" make-files "$work/root/small" "$small_files" "$work/root/list.txt"
# Also brings the served file into the page cache before anything is timed.
expected_md5=$(md5sum "$work/root/big.bin" | cut -c1-32 | tr a-f A-F)

serve "$work/root"
sed "s|^\([^\t]*\)\t.*|${base_url}small/\1|" "$work/root/list.txt" >"$work/urls.txt"

count_files() {
    find "$1" -maxdepth 1 -type f -name 'f*.bin' | wc -l
}

fetch_ours= fetch_peer= fetch_rss=0 fetch_peer_rss=0
list_ours= list_peer=
for round in $(seq "$rounds"); do
    echo "round $round of $rounds ..." >&2

    rm -f "$work/fetched.bin"
    timed fetch-ours "$zarntool" fetch "${base_url}big.bin" "$work/fetched.bin"
    if [ "$status" -ne 0 ] || [ "$(head -n1 "$work/fetch-ours.out")" != "$expected_md5" ]; then
        fail "zarntool fetch exited $status, printed '$(head -c 200 "$work/fetch-ours.out")'" \
            "$(head -c 300 "$work/fetch-ours.err")"
    fi
    fetch_ours=$(best "$fetch_ours" "$seconds")
    [ "$rss_kib" -gt "$fetch_rss" ] && fetch_rss=$rss_kib

    rm -f "$work/fetched.bin"
    timed fetch-peer bash -c 'curl -s -o "$1" "$2" && md5sum "$1"' _ "$work/fetched.bin" "${base_url}big.bin"
    if [ "$status" -ne 0 ] || [ "$(cut -c1-32 "$work/fetch-peer.out" | tr a-f A-F)" != "$expected_md5" ]; then
        fail "curl + md5sum exited $status"
    fi
    fetch_peer=$(best "$fetch_peer" "$seconds")
    [ "$rss_kib" -gt "$fetch_peer_rss" ] && fetch_peer_rss=$rss_kib
    rm -f "$work/fetched.bin"

    rm -rf "$work/ours-dir" "$work/ours-list.txt"
    mkdir "$work/ours-dir"
    timed list-ours "$zarntool" list-download "${base_url}list.txt" "$work/ours-list.txt" "${base_url}small/" \
        "$work/ours-dir"
    if [ "$status" -ne 0 ] || [ "$(count_files "$work/ours-dir")" -ne "$small_files" ]; then
        fail "zarntool list-download exited $status with $(count_files "$work/ours-dir") files" \
            "$(tail -n 3 "$work/list-ours.err")"
    fi
    list_ours=$(best "$list_ours" "$seconds")

    rm -rf "$work/peer-dir"
    mkdir "$work/peer-dir"
    timed list-peer aria2c --no-conf=true -j 1 -i "$work/urls.txt" -d "$work/peer-dir" \
        --allow-overwrite=true --auto-file-renaming=false --console-log-level=warn --summary-interval=0
    if [ "$status" -ne 0 ] || [ "$(count_files "$work/peer-dir")" -ne "$small_files" ]; then
        fail "aria2c exited $status with $(count_files "$work/peer-dir") files"
    fi
    list_peer=$(best "$list_peer" "$seconds")
done
if ! diff -rq "$work/ours-dir" "$work/root/small" >/dev/null; then
    fail "list-download wrote files that differ from the served ones"
fi

# row LABEL OURS PEER: prints the times, the ratio and whether ours <= peer.
row() {
    awk -v label="$1" -v ours="$2" -v peer="$3" 'BEGIN {
        ratio = peer > 0 ? ours / peer : 0
        printf "%-34s %10.3f %10.3f %8.3f   <= 1.00  %s\n", label, ours, peer, ratio, ratio <= 1.0 ? "ok" : "BELOW TARGET"
    }'
}

echo
echo "HTTP benchmark: nginx on loopback, best of $rounds, times in seconds"
echo "machine: $(nproc) CPUs, load average $load_at_start at start (other work on the machine skews times)"
printf "%-34s %10s %10s %8s   %-7s  %s\n" "case" "zarntool" "peer" "ratio" "target" "result"
row "fetch ${big_mib} MiB + MD5 (curl+md5sum)" "$fetch_ours" "$fetch_peer"
awk -v kib="$fetch_rss" -v peer="$fetch_peer_rss" 'BEGIN {
    mib = kib / 1024
    printf "%-34s %10.1f %10.1f %8s   < 32 MiB %s\n", "fetch peak RSS (MiB)", mib, peer / 1024, "-",
        mib < 32 ? "ok" : "BELOW TARGET"
}'
row "list-download ${small_files} files (aria2c)" "$list_ours" "$list_peer"

if [ "$failures" -gt 0 ]; then
    echo "http_bench: $failures run(s) failed or produced wrong files" >&2
    exit 1
fi
