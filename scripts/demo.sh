#!/usr/bin/env bash
# The launcher against demo servers on this machine:
#   - nginx on a free loopback port serving over HTTPS a sample game's patch,
#     master and pre-download servers (patch lists, files, version.ver,
#     management_beta.txt, an empty launcherlist.txt), made by zarndemogen,
#     every list signed with a minisign key made here, and on the next port,
#     also over HTTPS, the launcher page;
#   - zarnauthdemo, the authentication service over HTTPS, with a CA made here;
#   - an install directory pointing at both (zarnlauncher_config.txt,
#     zarn_deployment.txt, which pins the demo key) that is behind the server, so the first start
#     updates it, with stand-ins for the game (zarn.exe) and the cloud client
#     (zarncloud.exe), and the launcher's programs copied in beside it. The
#     stand-ins are Windows programs, which the launcher starts through Wine,
#     when Wine is installed and the build made them (mingw-w64); else Linux
#     programs.
# Home, XDG folders and the trusted CA (ZARN_CA_FILE) all live in the demo
# folder, which is made afresh on every run. The servers stop when the
# launcher and every program it started from the install directory have ended.
#
# usage: scripts/demo.sh [--overseas] [--servers-only] [--no-build] [--build DIR] [--demo-dir DIR]
#   --overseas      the overseas edition, with the English texts
#   --servers-only  no launcher: start the servers, write DEMO/servers.env, keep
#                   them up until SIGINT or SIGTERM
#   --no-build      use what DIR already holds (no set-up, no build)
#   --build DIR     build directory (default: build, Release)
#   --demo-dir DIR  demo folder (default: DIR/demo)
#
# Accounts, all with the password "zarn": player; otpplayer (one-time password
# 123456); locked, suspended and unregistered are refused.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
demo=
overseas=0
servers_only=0
do_build=1

usage() {
    sed -n 's/^# \{0,1\}//; /^usage:/,/^$/p' "$0" >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case $1 in
        --overseas) overseas=1 ;;
        --servers-only) servers_only=1 ;;
        --no-build) do_build=0 ;;
        --build) [ $# -ge 2 ] || usage; build=$(realpath -m "$2"); shift ;;
        --demo-dir) [ $# -ge 2 ] || usage; demo=$(realpath -m "$2"); shift ;;
        *) usage ;;
    esac
    shift
done
demo=${demo:-$build/demo}

say() { echo "demo: $*"; }
die() { echo "demo: $*" >&2; exit 1; }

if [ "$do_build" -eq 1 ]; then
    bash "$root/scripts/setup.sh"
    # The same configuration as scripts/run.sh, so the two share one build.
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build"
fi

authdemo=$build/tools/demo/zarnauthdemo
generator=$build/tools/demo/zarndemogen
fakegame=$build/tools/demo/zarnfakegame
fakegame_windows=$build/tools/demo/zarnfakegame-windows.exe
zarntool=$build/tools/zarntool
launcher=$build/launcher/zarnlauncher
for program in "$authdemo" "$generator" "$fakegame" "$zarntool"; do
    [ -x "$program" ] || die "$program is missing; build the project first"
done
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || die "nginx is missing; run scripts/setup.sh"
command -v openssl >/dev/null || die "openssl is missing; run scripts/setup.sh"
command -v minisign >/dev/null || die "minisign is missing; run scripts/setup.sh"
nginx_program=$(command -v nginx || echo /usr/sbin/nginx)

# Wine as the launcher finds it by default.
wine=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || command -v wine || true)

rm -rf "$demo"
mkdir -p "$demo"/{ca,keys,server,nginx,logs,install,home/Documents,runtime}
chmod 700 "$demo/runtime"

server_pids=()
stop_servers() {
    local pid
    for pid in "${server_pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${server_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    server_pids=()
}
trap stop_servers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A CA and a server certificate it signed for localhost and 127.0.0.1, with
# P-256 keys (quick to make, taken by every TLS stack here).
make_certificates() {
    local ca=$demo/ca key_options=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
    openssl req -x509 "${key_options[@]}" -keyout "$ca/ca.key" -out "$ca/ca.pem" -days 30 \
        -subj "/CN=ZARN demo CA" -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>>"$demo/logs/openssl.err"
    openssl req -new "${key_options[@]}" -keyout "$ca/server.key" -out "$ca/server.csr" -subj "/CN=localhost" \
        2>>"$demo/logs/openssl.err"
    cat >"$ca/server.ext" <<EXT
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost, IP:127.0.0.1
EXT
    openssl x509 -req -in "$ca/server.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca.key" -CAcreateserial \
        -CAserial "$ca/ca.srl" -days 30 -extfile "$ca/server.ext" -out "$ca/server.pem" 2>>"$demo/logs/openssl.err"
}

# Sets auth_url and auth_host from the first line the service prints.
start_auth() {
    "$authdemo" --cert "$demo/ca/server.pem" --key "$demo/ca/server.key" \
        >"$demo/logs/zarnauthdemo.out" 2>"$demo/logs/zarnauthdemo.err" &
    server_pids+=($!)
    auth_pid=$!
    for _ in $(seq 100); do
        [ -s "$demo/logs/zarnauthdemo.out" ] && break
        kill -0 "$auth_pid" 2>/dev/null || break
        sleep 0.1
    done
    auth_url=$(head -n1 "$demo/logs/zarnauthdemo.out")
    [ -n "$auth_url" ] || die "zarnauthdemo did not start: $(cat "$demo/logs/zarnauthdemo.err")"
    auth_host=${auth_url#https://}
    auth_host=${auth_host%%/*}
}

write_nginx_config() {
    local n=$demo/nginx
    {
        echo "daemon off;"
        echo "master_process off;"
        # As root nginx would hand its temporary folders to nobody.
        [ "$(id -u)" -eq 0 ] && echo "user root;"
        echo "pid \"$n/nginx.pid\";"
        echo "lock_file \"$n/nginx.lock\";"
        echo "error_log \"$n/error.log\" notice;"
        echo "events { worker_connections 256; }"
        echo "http {"
        echo "    default_type application/octet-stream;"
        echo "    sendfile on;"
        for temp in client_body proxy fastcgi uwsgi scgi; do
            echo "    ${temp}_temp_path \"$n/$temp\";"
        done
        echo "    access_log \"$n/access.log\";"
        echo "    server {"
        echo "        listen 127.0.0.1:$1 ssl;"
        echo "        server_name localhost;"
        echo "        ssl_certificate \"$demo/ca/server.pem\";"
        echo "        ssl_certificate_key \"$demo/ca/server.key\";"
        echo "        root \"$demo/server\";"
        echo "    }"
        # The launcher page is asked for over HTTPS.
        echo "    server {"
        echo "        listen 127.0.0.1:$2 ssl;"
        echo "        server_name localhost;"
        echo "        ssl_certificate \"$demo/ca/server.pem\";"
        echo "        ssl_certificate_key \"$demo/ca/server.key\";"
        echo "        root \"$demo/server\";"
        echo "        location = /launcher { default_type text/html; try_files /launcher/index.html =404; }"
        echo "    }"
        echo "}"
    } >"$n/nginx.conf"
}

# Tries free-looking ports until nginx serves this demo's management file
# there (a port someone else took in between serves something else, or makes
# nginx give up). Sets server_host and page_host.
start_nginx() {
    local attempt port pid probe=$demo/nginx/probe.txt
    for attempt in 1 2 3 4 5; do
        port=$((20000 + RANDOM % 40000))
        server_host=127.0.0.1:$port
        page_host=127.0.0.1:$((port + 1))
        "$generator" server "$demo/server" "$server_host"
        write_nginx_config "$port" "$((port + 1))"
        "$nginx_program" -p "$demo/nginx/" -c "$demo/nginx/nginx.conf" -e "$demo/nginx/error.log" \
            >>"$demo/logs/nginx.out" 2>&1 &
        pid=$!
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            if ZARN_CA_FILE=$demo/ca/ca.pem "$zarntool" fetch \
                    "https://$server_host/patch_prod/patches/management_beta.txt" "$probe" >/dev/null 2>&1 &&
                cmp -s "$probe" "$demo/server/patch_prod/patches/management_beta.txt"; then
                server_pids+=("$pid")
                nginx_pid=$pid
                return 0
            fi
            sleep 0.1
        done
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    die "nginx did not start: $(tail -n5 "$demo/nginx/error.log" 2>/dev/null)"
}

# The publisher's key, made afresh for every demo (no passphrase), and a
# signature beside every file that decides what the launcher installs or
# runs: the management and version files and every list.
sign_server_tree() {
    minisign -G -W -p "$demo/keys/demo.pub" -s "$demo/keys/demo.key" >>"$demo/logs/minisign.out" 2>&1 ||
        die "minisign could not make the demo key: $(tail -n3 "$demo/logs/minisign.out")"
    signature_key=$(sed -n 2p "$demo/keys/demo.pub")
    "$zarntool" publish "$demo/server" --key "$demo/keys/demo.key" >>"$demo/logs/minisign.out" 2>&1 ||
        die "the server tree could not be signed: $(tail -n3 "$demo/logs/minisign.out")"
}

# The install directory as a player has it. The launcher takes its own folder
# for the game's, so its programs are copied in rather than run from the build.
write_install() {
    local install=$demo/install program
    local edition=()
    [ "$overseas" -eq 1 ] && edition=(--overseas)
    "$generator" install "$install" "$server_host" "$auth_host" "$page_host" "${edition[@]}"
    # Only what the demo key signed is installed or run.
    echo "signatureKeys=$signature_key" >>"$install/zarn_deployment.txt"
    local game=$fakegame
    if [ -n "$wine" ] && [ -f "$fakegame_windows" ]; then
        game=$fakegame_windows
    fi
    cp "$game" "$install/zarn.exe"
    # The same stand-in, by this name, plays the cloud client.
    cp "$game" "$install/zarncloud.exe"
    for program in "$launcher" "$build/launcher/zarnlauncher_na.dll" "$build/launcher/zarnpredownload_na.dll" \
            "$build/download/zarndownload" "$build/launcher/zarnsysreport"; do
        [ -e "$program" ] && cp "$program" "$install/"
    done
    # The launcher starts the pre-download program by its Windows name.
    if [ -e "$build/launcher/zarnpredownload" ]; then
        cp "$build/launcher/zarnpredownload" "$install/zarnpredownload.exe"
    fi
    return 0
}

# The launcher and the game keep everything inside the demo folder.
use_demo_environment() {
    local old_runtime=${XDG_RUNTIME_DIR:-}
    # The desktop's sockets stay reachable from the new runtime folder.
    if [ -n "$old_runtime" ]; then
        if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ]; then
            export WAYLAND_DISPLAY=$old_runtime/$WAYLAND_DISPLAY
        fi
        if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -S "$old_runtime/bus" ]; then
            export DBUS_SESSION_BUS_ADDRESS=unix:path=$old_runtime/bus
        fi
    fi
    export HOME=$demo/home
    export XDG_CONFIG_HOME=$HOME/.config
    export XDG_DATA_HOME=$HOME/.local/share
    export XDG_CACHE_HOME=$HOME/.cache
    export XDG_RUNTIME_DIR=$demo/runtime
    export ZARN_CA_FILE=$demo/ca/ca.pem
    # Chromium inside Qt WebEngine refuses to start its sandbox as root (the
    # overseas edition's pages would end the launcher).
    if [ "$(id -u)" -eq 0 ]; then
        export QTWEBENGINE_DISABLE_SANDBOX=1
    fi
    export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost
}

make_certificates
start_auth
start_nginx
sign_server_tree
write_install

cat >"$demo/servers.env" <<ENV
DEMO_DIR=$demo
INSTALL_DIR=$demo/install
PATCH_URL=https://$server_host/patch_prod/patches/
MASTER_URL=https://$server_host/patch_prod/patches_master/
PRECEDE_URL=https://$server_host/patch_prod/patches_precede/
SIGNATURE_KEY=$signature_key
PUBLIC_KEY_FILE=$demo/keys/demo.pub
AUTH_URL=$auth_url
PAGE_URL=https://$page_host/
CA_FILE=$demo/ca/ca.pem
NGINX_PID=$nginx_pid
AUTH_PID=$auth_pid
ENV
say "patch servers at https://$server_host/patch_prod/ (files in $demo/server)"
say "every list is signed with the demo key $demo/keys/demo.pub, pinned in the install's zarn_deployment.txt"
say "authentication service at $auth_url"
say "accounts (password \"zarn\"): player, otpplayer (one-time password 123456), locked, suspended, unregistered"
say "LINE and Twitter log in through stand-in pages at ${auth_url}auth?idp=line_id and ?idp=twitter"
say "launcher page at https://$page_host/vur/01/ (overseas: /launcher)"
say "install directory $demo/install"
say "once the game is up to date, Start offers the pre-download of the next version (patch_prod/patches_precede/)"
if [ -z "$wine" ]; then
    say "Wine is not installed (scripts/setup.sh installs it): the game and the cloud client are Linux stand-ins"
elif [ ! -f "$fakegame_windows" ]; then
    say "this build has no Windows stand-in (mingw-w64 was missing): the game and the cloud client are Linux stand-ins"
else
    data=$demo/home/Documents/ORMA/ZARNORBIT
    [ "$overseas" -eq 0 ] || data=${data}_NA
    say "the game and the cloud client are Windows programs that start through Wine ($wine; the first start" \
        "sets up its prefix, which takes a while); Wine's output goes to $data/wine.log"
fi

if [ "$servers_only" -eq 1 ]; then
    say "servers are up ($demo/servers.env); stop them with Ctrl+C"
    while :; do
        sleep 1 &
        wait $! || true
    done
fi

use_demo_environment
if [ ! -x "$demo/install/zarnlauncher" ]; then
    say "$launcher is not built yet; the servers stay up until you press Enter"
    read -r _ || true
    exit 0
fi
# Names of the programs running from the install directory: what the launcher
# started (the game, the pre-download program, the cloud client) outlives it.
# A Windows program runs as Wine, with its own path as the first argument.
programs_from_install() {
    local process exe first
    for process in /proc/[0-9]*; do
        exe=$(readlink "$process/exe" 2>/dev/null) || continue
        case $exe in
            "$demo/install/"*) basename "$exe" ;;
            */wine64 | */wine | */wine64-preloader | */wine-preloader)
                first=
                IFS= read -r -d '' first <"$process/cmdline" 2>/dev/null || true
                case $first in "$demo/install/"*) basename "$first" ;; esac
                ;;
        esac
    done | sort -u | tr '\n' ' '
}

say "starting the launcher; the servers stay up while it or a program it started runs (Ctrl+C stops them)"
cd "$demo/install"
status=0
./zarnlauncher || status=$?
running=$(programs_from_install)
if [ -n "$running" ]; then
    say "the launcher ended; the servers stay up while ${running% } still run (Ctrl+C stops them)"
    while [ -n "$(programs_from_install)" ]; do
        sleep 1 &
        wait $! || true
    done
fi
exit "$status"
