#!/usr/bin/env bash
# Downloads Debian's lua5.1 source package into the given cache folder
# (download only: nothing is unpacked or built here).
set -euo pipefail
dest=${1:?usage: fetch-lua-source.sh CACHE_DIR}
mkdir -p "$dest"
cd "$dest"
if ls lua5.1_5.1.5.orig.tar.* >/dev/null 2>&1; then
    exit 0
fi
if ! apt-get source --download-only lua5.1 >/dev/null; then
    echo "Could not download the lua5.1 source package: run scripts/setup.sh first (it adds the deb-src entry)." >&2
    exit 1
fi
ls lua5.1_5.1.5.orig.tar.* >/dev/null
