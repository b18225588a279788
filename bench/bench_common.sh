# Shared by the benchmark scripts. Before sourcing, set bench_name, fixture
# (bench_http_fixture) and work (a scratch folder removed at exit).

server_pid=
stop_server() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=
    fi
}
cleanup() {
    stop_server
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "$bench_name: WRONG RESULT: $*" >&2
    failures=$((failures + 1))
}

# serve ROOT: starts nginx on ROOT and sets base_url.
serve() {
    stop_server
    "$fixture" serve "$1" >"$work/server.url" 2>"$work/server.err" &
    server_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/server.url" ] && break
        kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.err" >&2; exit 1; }
        sleep 0.1
    done
    base_url=$(head -n1 "$work/server.url")
    [ -n "$base_url" ] || { echo "$bench_name: nginx did not start" >&2; cat "$work/server.err" >&2; exit 1; }
    rm -f "$work/server.url"
}

# timed NAME COMMAND...: runs COMMAND after flushing earlier writes to disk;
# sets seconds, rss_kib and status. Output goes to $work/NAME.out and .err.
timed() {
    local name=$1
    shift
    sync
    local start end
    start=$(date +%s%N)
    status=0
    /usr/bin/time -f %M -o "$work/$name.rss" "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
    end=$(date +%s%N)
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    rss_kib=$(tail -n1 "$work/$name.rss")
}

# best CURRENT NEW: the smaller of two times ("" counts as none yet).
best() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b + 0 < a + 0) print b; else print a }'
}
