#!/usr/bin/env bash
# The patch engine (zarntool patch) against the usual command-line tools, on
# generated game trees served by one nginx on loopback:
#   full check     TREE (default ~2 GiB: small files and several large ones), every
#                  file present and in the page cache, no cache file:
#                  zarntool patch --full --check-threads 2   vs  md5sum over the files one
#                  at a time, and  find DIR -type f -print0 | xargs -0 -P2 md5sum
#   quick check    MANY small files (default 100000), all present, the cache up to date:
#                  the check stage must take under a second and open no game file; the
#                  whole run, warm, under 0.3 s, beside  find DIR -type f -printf '%s %p\n'
#                  (the same stats and nothing else), and no sleeping (clock_nanosleep)
#   download       TREE into an empty directory   vs  aria2c -x4 -s4 -j4 -i urls.txt
#   split download the 1 GiB file of TREE alone    vs  aria2c -x4 -s4
#   memory         peak RSS of the MANY runs (full check, quick check, download)
# Ours is timed by its own stage clock (--timings: list, check, download,
# finish) as well as from outside. Each side runs ROUNDS times in turn and the
# best time counts. Prints a table with the ratios and marks missed targets
# "BELOW TARGET"; exits 0 then too, and 1 only when a program failed or left
# wrong files.
#
# usage: bench/patch_bench.sh [BUILD_DIR]     (default: build-bench, Release)
# environment: SMALL_FILES (3000), LARGE_MIB ("1024 384 256 192 128 64"; the first is
#   the split download's file), MANY_FILES (100000), SPLIT_MIB (512), ROUNDS (2),
#   BENCH_TMP (temp dir root)
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$source_dir/build-bench}
small_files=${SMALL_FILES:-3000}
large_mib=(${LARGE_MIB:-1024 384 256 192 128 64})
many_files=${MANY_FILES:-100000}
split_mib=${SPLIT_MIB:-512}
rounds=${ROUNDS:-2}

for program in nginx aria2c md5sum xargs find strace /usr/bin/time; do
    command -v "$program" >/dev/null || { echo "patch_bench: $program is missing; run scripts/setup.sh" >&2; exit 1; }
done

# The fixture program needs the test helpers, so tests stay on in this build.
if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DZARN_BUILD_TESTS=ON -DZARN_BUILD_BENCHMARKS=ON >/dev/null
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build_dir/CMakeCache.txt")
[ "$build_type" = Release ] || echo "patch_bench: warning: $build_dir is a $build_type build, not Release" >&2
# grep reads to the end: with pipefail, an early exit would fail ninja with SIGPIPE.
if ! ninja -C "$build_dir" -t targets all | grep '^bench_http_fixture:' >/dev/null; then
    echo "patch_bench: $build_dir has no bench_http_fixture; configure it with -DZARN_BUILD_TESTS=ON" >&2
    exit 1
fi
ninja -C "$build_dir" --quiet zarntool bench_http_fixture >&2
zarntool=$build_dir/tools/zarntool
fixture=$build_dir/bench/bench_http_fixture
processors=$(nproc)

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/zarn-patch-bench.XXXXXX")
bench_name=patch_bench
source "$source_dir/bench/bench_common.sh"

# stage NAME STAGE: one stage time from ours' "timings:" line.
stage() {
    sed -n "s/.*timings:.* $2 \([0-9.]*\) s.*/\1/p" "$work/$1.err" | tail -n1
}

# counter NAME COUNTER: a counter from ours' final JSON line.
counter() {
    tail -n1 "$work/$1.out" | sed -n "s/.*\"$2\":\([0-9]*\).*/\1/p"
}

# ours NAME DIR [OPTIONS...]: one zarntool patch run against the served tree.
ours() {
    local name=$1 dir=$2
    shift 2
    timed "$name" "$zarntool" patch --patch-url "$base_url" --master-url "$base_url" --dir "$dir" --timings --json "$@"
    if [ "$status" -ne 0 ]; then
        fail "zarntool patch ($name) exited $status: $(tail -n 4 "$work/$name.out" | tr '\n' ' ')"
    fi
}

# expect_counts NAME ENTRIES GOOD DOWNLOADED
expect_counts() {
    local entries good downloaded
    entries=$(counter "$1" entries)
    good=$(counter "$1" good)
    downloaded=$(counter "$1" downloaded)
    if [ "$entries" != "$2" ] || [ "$good" != "$3" ] || [ "$downloaded" != "$4" ]; then
        fail "$1: entries $entries good $good downloaded $downloaded, expected $2 $3 $4"
    fi
}

# same_files DIR NAME_LIST: DIR holds every listed file with the served bytes.
same_files() {
    local dir=$1 files=$2 different
    different=$(cut -f2 "$files" | while IFS= read -r name; do
        cmp -s "$dir/$name" "$tree/$name.pat" || echo "$name"
    done | head -n 3)
    [ -z "$different" ] || fail "$dir differs from the served files, e.g. $different"
}

bytes_of() {
    awk -F'\t' '{ total += $3 } END { printf "%d", total }' "$1"
}

# aria2c input for FILES (request path, name, size) into DIR.
aria_input() {
    awk -F'\t' -v base="${base_url%/}" -v dir="$2" '{ print base $1; print "  dir=" dir; print "  out=" $2 }' "$1"
}

aria() {
    timed "$1" aria2c --no-conf=true -i "$2" --allow-overwrite=true --auto-file-renaming=false \
        --console-log-level=warn --summary-interval=0 --file-allocation=none "${@:3}"
    [ "$status" -eq 0 ] || fail "aria2c ($1) exited $status: $(tail -n 3 "$work/$1.out" | tr '\n' ' ')"
}

load_at_start=$(cut -d' ' -f1-3 /proc/loadavg)
echo "disk before: $(df -h --output=avail "$work" | tail -n1 | tr -d ' ') free where $work lies" >&2

# --- the large tree ---------------------------------------------------------
tree=$work/tree
large_bytes=()
for mib in "${large_mib[@]}"; do
    large_bytes+=($((mib * 1024 * 1024)))
done
echo "generating $small_files small files and ${#large_mib[@]} large ones (${large_mib[*]} MiB) ..." >&2
"$fixture" make-tree "$tree" "$work/tree.files" "$small_files" "${large_bytes[@]}"
tree_entries=$(wc -l <"$work/tree.files")
tree_bytes=$(bytes_of "$work/tree.files")
tree_mib=$(awk -v b="$tree_bytes" 'BEGIN { printf "%.0f", b / 1048576 }')
# The split download's list: the first large file alone, as the tree lists it.
split_file=$(awk -F'\t' -v n="$small_files" 'NR == n + 1' "$work/tree.files")
split_name=$(cut -f2 <<<"$split_file")
awk -F'\t' -v name="$(tr ' ' '?' <<<"$split_name").pat" '$1 == name' "$tree/patchlist.txt" >"$tree/one-large.txt"
printf '%s\n' "$split_file" >"$work/one-large.files"
split_bytes=$(bytes_of "$work/one-large.files")
serve "$tree"

installed=$work/installed
"$fixture" link-install "$work/tree.files" "$tree" "$installed"
# Every byte in the page cache before anything is timed.
find "$installed" -type f -print0 | xargs -0 cat >/dev/null

check_ours= check_ours_run= check_single= check_parallel= check_rss=0
for round in $(seq "$rounds"); do
    echo "full check, round $round of $rounds ..." >&2
    ours check-ours "$installed" --full --check-threads 2
    expect_counts check-ours "$tree_entries" "$tree_entries" 0
    check_ours=$(best "$check_ours" "$(stage check-ours check)")
    check_ours_run=$(best "$check_ours_run" "$seconds")
    [ "$rss_kib" -gt "$check_rss" ] && check_rss=$rss_kib
    # The peers hash the game files alone.
    rm -f "$installed/patchlist.txt" "$installed/zarnfile.cache"

    timed check-single bash -c 'find "$1" -type f -print0 | xargs -0 md5sum' _ "$installed"
    [ "$status" -eq 0 ] && [ "$(wc -l <"$work/check-single.out")" -eq "$tree_entries" ] ||
        fail "md5sum exited $status"
    check_single=$(best "$check_single" "$seconds")

    timed check-parallel bash -c 'find "$1" -type f -print0 | xargs -0 -P2 md5sum' _ "$installed"
    [ "$status" -eq 0 ] && [ "$(wc -l <"$work/check-parallel.out")" -eq "$tree_entries" ] ||
        fail "xargs -P2 md5sum exited $status"
    check_parallel=$(best "$check_parallel" "$seconds")
done
# md5sum's digests, in upper case, against the list's.
if ! diff <(awk '{ print toupper($1) }' "$work/check-single.out" | sort) \
    <(cut -f2 "$tree/patchlist.txt" | sort) >/dev/null; then
    fail "md5sum digests differ from the list's"
fi

aria_input "$work/tree.files" "$work/peer-tree" >"$work/tree.aria"
aria_input "$work/one-large.files" "$work/peer-split" >"$work/split.aria"
tree_ours= tree_peer= split_ours= split_peer= split_rss=0 split_peer_rss=0
for round in $(seq "$rounds"); do
    echo "download, round $round of $rounds ..." >&2
    rm -rf "$work/ours-tree" && mkdir "$work/ours-tree"
    ours tree-ours "$work/ours-tree" --threads 4 --segments 4 --split-size "$((split_mib * 1024 * 1024))"
    expect_counts tree-ours "$tree_entries" 0 "$tree_entries"
    tree_ours=$(best "$tree_ours" "$seconds")
    [ "$round" -eq "$rounds" ] && same_files "$work/ours-tree" "$work/tree.files"
    rm -rf "$work/ours-tree"

    rm -rf "$work/peer-tree" && mkdir "$work/peer-tree"
    aria tree-peer "$work/tree.aria" -x4 -s4 -j4
    tree_peer=$(best "$tree_peer" "$seconds")
    [ "$round" -eq "$rounds" ] && same_files "$work/peer-tree" "$work/tree.files"
    rm -rf "$work/peer-tree"

    rm -rf "$work/ours-split" && mkdir "$work/ours-split"
    ours split-ours "$work/ours-split" --list one-large.txt --threads 4 --segments 4 \
        --split-size "$((split_mib * 1024 * 1024))"
    expect_counts split-ours 1 0 1
    split_ours=$(best "$split_ours" "$seconds")
    [ "$rss_kib" -gt "$split_rss" ] && split_rss=$rss_kib
    same_files "$work/ours-split" "$work/one-large.files"
    rm -rf "$work/ours-split"

    rm -rf "$work/peer-split" && mkdir "$work/peer-split"
    aria split-peer "$work/split.aria" -x4 -s4
    split_peer=$(best "$split_peer" "$seconds")
    [ "$rss_kib" -gt "$split_peer_rss" ] && split_peer_rss=$rss_kib
    same_files "$work/peer-split" "$work/one-large.files"
    rm -rf "$work/peer-split"
done
stop_server
rm -rf "$tree" "$installed"

# --- many small files ---------------------------------------------------------
many=$work/many
echo "generating $many_files small files ..." >&2
"$fixture" make-tree "$many" "$work/many.files" "$many_files"
many_bytes=$(bytes_of "$work/many.files")
serve "$many"
many_installed=$work/many-installed
"$fixture" link-install "$work/many.files" "$many" "$many_installed"
find "$many_installed" -type f -print0 | xargs -0 cat >/dev/null

echo "many files: full check to write the cache ..." >&2
ours many-full "$many_installed" --full --check-threads 2
expect_counts many-full "$many_files" "$many_files" 0
many_full_run=$seconds many_full_check=$(stage many-full check) many_full_rss=$rss_kib

quick_check= quick_list= quick_finish= quick_run= quick_rss=0 quick_find=
for round in $(seq "$rounds"); do
    echo "quick check, round $round of $rounds ..." >&2
    ours quick "$many_installed" --check-threads 2
    expect_counts quick "$many_files" "$many_files" 0
    quick_check=$(best "$quick_check" "$(stage quick check)")
    quick_list=$(best "$quick_list" "$(stage quick list)")
    quick_finish=$(best "$quick_finish" "$(stage quick finish)")
    quick_run=$(best "$quick_run" "$seconds")
    [ "$rss_kib" -gt "$quick_rss" ] && quick_rss=$rss_kib

    # The same tree's stats alone: what a quick check cannot avoid.
    timed quick-find find "$many_installed" -type f -printf '%s %p\n'
    [ "$status" -eq 0 ] && [ "$(grep -vc -e '/patchlist.txt$' -e '/zarnfile.cache$' "$work/quick-find.out")" -eq "$many_files" ] ||
        fail "find -printf exited $status"
    quick_find=$(best "$quick_find" "$seconds")
done

# Which files the quick check opens and how much it reads, by system call.
echo "quick check under strace ..." >&2
strace -f -qq -o "$work/quick.strace" -e trace=openat,read,pread64 \
    "$zarntool" patch --patch-url "$base_url" --master-url "$base_url" --dir "$many_installed" --check-threads 2 \
    >"$work/quick-strace.out" 2>&1 || fail "zarntool patch under strace failed"
# Every attempt counts, failed ones too.
opened_game_files=$(grep -F "openat(AT_FDCWD, \"$many_installed/" "$work/quick.strace" |
    grep -vc -e '/patchlist.txt"' -e '/zarnfile.cache' || true)
# Calls interrupted by another thread's show up as "<... read resumed>".
read -r read_calls read_bytes < <(awk '/ (read|pread64)\(|<\.\.\. (read|pread64) resumed>/ && / = [0-9]+$/ {
    calls++; total += $NF } END { printf "%d %d\n", calls, total }' "$work/quick.strace")
strace -f -qq -c -o "$work/quick.strace-count" -e trace=openat,read,pread64,newfstatat,clock_nanosleep \
    "$zarntool" patch --patch-url "$base_url" --master-url "$base_url" --dir "$many_installed" --check-threads 2 \
    >/dev/null 2>&1 || true

echo "many files: download into an empty directory ..." >&2
rm -rf "$work/many-download" && mkdir "$work/many-download"
ours many-download "$work/many-download" --threads 4 --check-threads 2
expect_counts many-download "$many_files" 0 "$many_files"
many_download_run=$seconds many_download_rss=$rss_kib
rm -rf "$work/many-download"
stop_server
load_at_end=$(cut -d' ' -f1-3 /proc/loadavg)

# --- table ----------------------------------------------------------------------
# Worker counts as zarntool maps them: 2 and 4 become at most the processors.
check_workers=$((processors < 2 ? processors : 2))
download_workers=$((processors < 4 ? processors : 4))

# slower LABEL OURS PEER TARGET: times and ours/peer, which must be at most TARGET.
slower() {
    awk -v label="$1" -v ours="$2" -v peer="$3" -v target="$4" 'BEGIN {
        ratio = peer > 0 ? ours / peer : 0
        printf "%-44s %9.3f %9.3f %7.3f  <= %-5.2f %s\n", label, ours, peer, ratio, target,
            (ratio <= target) ? "ok" : "BELOW TARGET"
    }'
}
# faster LABEL OURS PEER TARGET: times and peer/ours, which must be at least TARGET.
faster() {
    awk -v label="$1" -v ours="$2" -v peer="$3" -v target="$4" 'BEGIN {
        ratio = ours > 0 ? peer / ours : 0
        printf "%-44s %9.3f %9.3f %7.3f  >= %-5.2f %s\n", label, ours, peer, ratio, target,
            (ratio >= target) ? "ok" : "BELOW TARGET"
    }'
}
mib_per_s() {
    awk -v b="$1" -v s="$2" 'BEGIN { printf "%.0f", (s > 0) ? b / 1048576 / s : 0 }'
}
# single LABEL VALUE TARGET PASSED: a row with no peer.
single() {
    printf "%-44s %9s %9s %7s  %-8s %s\n" "$1" "$2" - - "$3" "$([ "$4" = 1 ] && echo ok || echo "BELOW TARGET")"
}
# memory_row LABEL KIB WORKERS
memory_row() {
    local limit=$((64 + 2 * $3))
    single "$1" "$(awk -v k="$2" 'BEGIN { printf "%.1f", k / 1024 }')" "< $limit MiB" \
        "$(awk -v k="$2" -v l="$limit" 'BEGIN { print (k / 1024 < l) ? 1 : 0 }')"
}

echo
echo "Patch engine benchmark: nginx on loopback, best of $rounds, times in seconds"
echo "machine: $processors CPUs; load average $load_at_start at start, $load_at_end at the end" \
    "(other work on the machine skews times)"
echo "trees: $tree_entries files, $tree_mib MiB ($small_files small, large ${large_mib[*]} MiB);" \
    "$many_files small files, $(mib_per_s "$many_bytes" 1) MiB"
echo "ours: zarntool patch with --timings; 'check' is its check stage (list fetch and cache load"
echo "excluded), 'run' the whole process timed from outside"
echo
printf "%-44s %9s %9s %7s  %-8s %s\n" "case" "zarntool" "peer" "ratio" "target" "result"
echo "full check, $tree_mib MiB, --full --check-threads 2 (ratio: speed-up, peer time / ours):"
faster "  check stage vs md5sum, one at a time" "$check_ours" "$check_single" 1.6
faster "  check stage vs xargs -0 -P2 md5sum" "$check_ours" "$check_parallel" 1.0
faster "  whole run vs xargs -0 -P2 md5sum" "$check_ours_run" "$check_parallel" 1.0
echo "    MiB/s: ours check stage $(mib_per_s "$tree_bytes" "$check_ours"), ours whole run" \
    "$(mib_per_s "$tree_bytes" "$check_ours_run"), md5sum $(mib_per_s "$tree_bytes" "$check_single")," \
    "xargs -P2 md5sum $(mib_per_s "$tree_bytes" "$check_parallel"); ours peak RSS $((check_rss / 1024)) MiB"
echo "download into an empty directory, --threads 4 --segments 4 --split-size $((split_mib * 1048576))" \
    "(ratio: ours time / peer time):"
slower "  tree, $tree_entries files (aria2c -x4 -s4 -j4)" "$tree_ours" "$tree_peer" 1.0
slower "  one $((split_bytes / 1048576)) MiB file (aria2c -x4 -s4)" "$split_ours" "$split_peer" 1.0
echo "    peak RSS of the split download: ours $((split_rss / 1024)) MiB, aria2c $((split_peer_rss / 1024)) MiB"
echo "quick check, $many_files entries, cache up to date, --check-threads 2:"
single "  check stage" "$quick_check" "< 1 s" "$(awk -v s="$quick_check" 'BEGIN { print (s < 1.0) ? 1 : 0 }')"
echo "    stages: list (fetch, parse, cache load) $quick_list s, finish (cache) $quick_finish s;" \
    "whole run $quick_run s"
single "  whole run, warm cache" "$quick_run" "< 0.3 s" "$(awk -v s="$quick_run" 'BEGIN { print (s < 0.3) ? 1 : 0 }')"
slower "  whole run vs find -type f -printf '%s %p'" "$quick_run" "$quick_find" 2.0
single "  game files opened (strace)" "$opened_game_files" "= 0" "$([ "$opened_game_files" -eq 0 ] && echo 1)"
sleeps=$(awk '$NF == "clock_nanosleep" { print $4 }' "$work/quick.strace-count")
single "  clock_nanosleep calls (strace -c)" "${sleeps:-0}" "= 0" "$([ "${sleeps:-0}" -eq 0 ] && echo 1)"
echo "    reads in that run: $read_calls read/pread64 calls, $read_bytes bytes (list, cache, libraries)"
echo "    system calls of one more quick check (strace -c):" \
    "$(awk '/^ *[0-9.]+ +[0-9.]+ +[0-9]+ +[0-9]+/ && $NF != "total" { printf "%s %d, ", $NF, $4 }' \
        "$work/quick.strace-count" | sed 's/, $//')"
echo "peak memory, $many_files entries (limit 64 MiB + 2 MiB per worker):"
memory_row "  full check, $check_workers check workers (MiB)" "$many_full_rss" "$check_workers"
memory_row "  quick check, $check_workers check workers (MiB)" "$quick_rss" "$check_workers"
memory_row "  download, $download_workers download workers (MiB)" "$many_download_rss" "$download_workers"
echo "    full check of $many_files files: check stage $many_full_check s, run $many_full_run s;" \
    "download of $many_files files: run $many_download_run s"

if [ "$failures" -gt 0 ]; then
    echo "patch_bench: $failures run(s) failed or produced wrong files" >&2
    exit 1
fi
