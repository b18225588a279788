#!/usr/bin/env bash
# Installs every system package the project needs, by name. Safe to run again.
# Works as root or through sudo.
set -euo pipefail

if [ "$(id -u)" -eq 0 ]; then
    as_root() { "$@"; }
else
    as_root() { sudo "$@"; }
fi

packages=(
    build-essential g++ clang libclang-rt-14-dev cmake ninja-build pkg-config git ca-certificates
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-translations-l10n
    libcurl4-openssl-dev libproxy-dev libssl-dev zlib1g-dev
    nginx libcpp-httplib-dev tinyproxy openssl curl aria2 time strace
    fonts-ipafont-gothic dpkg-dev coreutils
    xdg-utils libglib2.0-bin util-linux
    libsecret-1-dev gnome-keyring dbus dbus-daemon
    wine wine64 gcc-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix
    libsodium-dev minisign
)

# Lua is built from Debian's source package, so apt needs a source entry for the
# mirror the machine already uses.
ensure_source_entry() {
    local entry=/etc/apt/sources.list.d/zarn-deb-src.sources
    [ -f "$entry" ] && return 1
    local uri suite
    uri=$(grep -hoE '^(URIs:[[:space:]]*|deb[[:space:]]+)[a-z]+://[^[:space:]]+debian/?' \
            /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null \
          | grep -v security | head -n1 | sed -E 's/^(URIs:[[:space:]]*|deb[[:space:]]+)//')
    uri=${uri:-http://deb.debian.org/debian}
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    as_root tee "$entry" >/dev/null <<SRC
Types: deb-src
URIs: $uri
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    return 0
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

need_update=0
ensure_source_entry && need_update=1
[ ${#missing[@]} -gt 0 ] && need_update=1
if [ ! -d /var/lib/apt/lists ] || ! ls /var/lib/apt/lists/*_source_Sources* >/dev/null 2>&1; then
    need_update=1
fi

export DEBIAN_FRONTEND=noninteractive
if [ "$need_update" -eq 1 ]; then
    as_root apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
echo "setup: all packages present"
