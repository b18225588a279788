#!/usr/bin/env bash
# Compiles every Qt-free library file for Windows with mingw-w64 in syntax-only
# mode, so nothing above platform/ reaches for a POSIX header or call.
#
#   bash scripts/check-windows-seam.sh [BUILD_DIR]     (default: build-test)
#
# The files and their include paths come from BUILD_DIR/compile_commands.json.
# Left out: platform/posix (the POSIX side of the seam), tests, fuzzers,
# benchmarks, tools, and every file whose target uses Qt.
#
# Third-party headers: Lua's are plain C and are used as the build unpacked
# them. libsodium has no mingw-w64 package, so its public headers (which
# handle _WIN32 themselves) are reached through a folder that holds only them;
# the host's /usr/include is never on the path. libcurl, libproxy and
# libsecret are included by platform/posix only.
#
# Exits 1 when a file fails, listing each with its first errors; 0 with a
# message when mingw-w64 is not installed (scripts/setup.sh installs it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-test}" && pwd)
compiler=${ZARN_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
jobs=${ZARN_SEAM_JOBS:-2}

if ! command -v "$compiler" >/dev/null 2>&1; then
    echo "check-windows-seam: $compiler not found (Debian package g++-mingw-w64-x86-64-posix); skipping the Windows compile check"
    exit 0
fi
commands="$build/compile_commands.json"
if [ ! -f "$commands" ]; then
    echo "check-windows-seam: $commands is missing; configure $build with CMake first" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only the libsodium headers, nothing else of the host's include folder.
mkdir -p "$work/third-party"
[ -f /usr/include/sodium.h ] && ln -s /usr/include/sodium.h "$work/third-party/sodium.h"
[ -d /usr/include/sodium ] && ln -s /usr/include/sodium "$work/third-party/sodium"

# One line per translation unit: the file, a tab, its command.
cat >"$work/list.cmake" <<'CMAKE'
file(READ "${COMMANDS}" json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON file GET "${json}" ${i} file)
    string(JSON command ERROR_VARIABLE missing GET "${json}" ${i} command)
    if(missing)
        string(JSON command GET "${json}" ${i} arguments)
    endif()
    message("${file}\t${command}")
endforeach()
CMAKE
cmake -DCOMMANDS="$commands" -P "$work/list.cmake" 2>"$work/entries" >/dev/null

count=0
declare -A seen=()
while IFS=$'\t' read -r file command; do
    case "$file" in "$root"/*) ;; *) continue ;; esac
    relative=${file#"$root"/}
    case "/$relative" in
        /build*|/tests/*|/bench/*|/tools/*|*/tests/*|*/fuzz/*|/platform/posix/*) continue ;;
    esac
    case "$relative" in *.cpp) ;; *) continue ;; esac
    # A file removed since the last configure.
    [ -f "$file" ] || continue
    # A target with Qt is window code.
    case "$command" in *qt6*|*QtCore*|*-DQT_*) continue ;; esac
    [ -n "${seen[$relative]:-}" ] && continue
    seen[$relative]=1

    # Include folders and definitions of our own targets; the host's system
    # folders (/usr/...) hold Linux headers and stay out.
    args=()
    read -r -a words <<<"$command"
    for ((i = 0; i < ${#words[@]}; i++)); do
        word=${words[i]}
        case "$word" in
            -isystem | -I)
                next=${words[i + 1]:-}
                i=$((i + 1))
                case "$next" in /usr/*) continue ;; esac
                args+=("$word" "$next")
                ;;
            -isystem* | -I*)
                path=${word#-isystem}
                path=${path#-I}
                case "$path" in /usr/*) continue ;; esac
                args+=("$word")
                ;;
            # A quoted value arrives shell-escaped (-DNAME=\"text\").
            -D*) args+=("${word//\\\"/\"}") ;;
        esac
    done
    count=$((count + 1))
    printf '%s\n' "$relative" >"$work/$count.file"
    printf '%s\n' "${args[@]}" >"$work/$count.args"
done <"$work/entries"

if [ "$count" -eq 0 ]; then
    echo "check-windows-seam: no library files found in $commands" >&2
    exit 2
fi

compile_one() {
    local n=$1 relative
    relative=$(<"$work/$n.file")
    local -a flags=()
    mapfile -t flags <"$work/$n.args"
    if ! "$compiler" -std=c++20 -fsyntax-only -isystem "$work/third-party" "${flags[@]}" \
            "$root/$relative" >"$work/$n.log" 2>&1; then
        touch "$work/$n.failed"
    fi
}
export -f compile_one
export work root compiler

echo "check-windows-seam: compiling $count files for Windows with $compiler ($jobs at a time)"
seq 1 "$count" | xargs -P "$jobs" -I{} bash -c 'compile_one {}'

failed=0
for ((n = 1; n <= count; n++)); do
    [ -f "$work/$n.failed" ] || continue
    failed=$((failed + 1))
    echo "FAILED: $(<"$work/$n.file")"
    grep -m 5 -E 'error|fatal' "$work/$n.log" | sed 's/^/    /' || true
done
if [ "$failed" -gt 0 ]; then
    echo "check-windows-seam: $failed of $count files do not compile for Windows"
    exit 1
fi
echo "check-windows-seam: all $count files compile for Windows"
