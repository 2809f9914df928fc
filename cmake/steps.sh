# Shell steps shared by run.sh, test.sh and the developer scripts: installing the
# Debian packages that are missing, configuring and building the three builds,
# and running Windows programs under Wine. Sourced with bash, never run.

VELKIN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
VELKIN_JOBS=${VELKIN_JOBS:-$(nproc 2>/dev/null || echo 2)}

# What each kind of work needs from Debian.
BUILD_PACKAGES=(cmake g++ ninja-build libgtest-dev)
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine64)
# The graphical mode's checks: a virtual display, and PNG screenshots.
GUI_PACKAGES=(xvfb imagemagick)
# Tests that check the engine against an independent implementation: the
# networks against a numpy model, the tablebase probes against Fathom. CMake
# leaves such a test out when its package is missing, so CI must install it.
# The workbench starts its trainer as "python", which Debian names python3.
TEST_PACKAGES=(python3-numpy python3-scipy python-is-python3 libfathom-dev fairymax polyglot libqt6core6)
# tools/make_nets.sh: the games' opponent and labeller, and the trainer's
# numerics (torch is its fast path; the workbench's users may have numpy alone).
NETS_PACKAGES=(libqt6core6 stockfish python3-numpy python3-scipy python3-torch libopenblas0-pthread)
WINDOWS_SIMDS=(avx2 sse)

log() { printf '==> %s\n' "$*" >&2; }

package_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q ' installed$'
}

# Installs the named packages that are not installed yet. A warm machine never
# reaches apt-get; a fresh one updates the package lists once per run.
ensure_packages() {
    if ! command -v dpkg-query >/dev/null 2>&1; then
        log "not a Debian system: make sure these are installed: $*"
        return 0
    fi
    local missing=() p
    for p in "$@"; do
        package_installed "$p" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        log "missing Debian packages: ${missing[*]}"
        log "install them as root: apt-get install ${missing[*]}"
        return 1
    fi
    log "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if [ -z "${VELKIN_APT_UPDATED:-}" ]; then
        apt-get -q -o DPkg::Lock::Timeout=600 -o Acquire::Retries=3 update >&2
        export VELKIN_APT_UPDATED=1
    fi
    apt-get -q -y -o DPkg::Lock::Timeout=600 -o Acquire::Retries=3 install --no-install-recommends "${missing[@]}" >&2
}

# configure_build DIR [CMAKE_ARGS...]: a new build directory gets Ninja when it
# is there; an existing one keeps the generator it was made with.
configure_build() {
    local dir=$1
    shift
    local cache=$dir/CMakeCache.txt
    if [ -f "$cache" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$VELKIN_ROOT" "$cache"; then
        # Whatever the folder held goes with it; the caller builds only its own targets.
        log "$dir was configured for another source tree; starting it afresh: the programs, tests and benchmarks"
        log "built there before are gone, and only what this script builds comes back (./test.sh builds all of it)"
        rm -rf "$dir"
    fi
    local generator=()
    if [ ! -f "$cache" ] && command -v ninja >/dev/null 2>&1; then
        generator=(-G Ninja)
    fi
    cmake -S "$VELKIN_ROOT" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "$@" >&2
}

# build_native [TARGETS...]: build/native, with the unit tests, tools and benchmarks.
build_native() {
    local dir=$VELKIN_ROOT/build/native
    configure_build "$dir" -DVELKIN_SIMD=AVX2 || return 1
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$dir" -j "$VELKIN_JOBS" "${targets[@]}" >&2
}

windows_build_dir() { echo "$VELKIN_ROOT/build/win-$1"; }
windows_exe() { echo "$VELKIN_ROOT/build/win-$1/velkin-$1.exe"; }

# build_windows avx2|sse: one of the two Windows programs, cross-compiled.
build_windows() {
    local simd=$1 dir
    dir=$(windows_build_dir "$simd")
    configure_build "$dir" -DCMAKE_TOOLCHAIN_FILE="$VELKIN_ROOT/cmake/mingw-w64.cmake" \
        -DVELKIN_SIMD="${simd^^}" -DVELKIN_TESTS=OFF || return 1
    cmake --build "$dir" -j "$VELKIN_JOBS" >&2 || return 1
    if [ ! -f "$(windows_exe "$simd")" ]; then
        log "the build did not produce $(windows_exe "$simd")"
        return 1
    fi
}

# Debian's wine64 puts its loader outside PATH unless the wine package is there too.
find_wine() {
    local candidate
    for candidate in "$(command -v wine64 || true)" /usr/lib/wine/wine64 "$(command -v wine || true)"; do
        if [ -n "$candidate" ] && [ -x "$candidate" ]; then
            echo "$candidate"
            return 0
        fi
    done
    return 1
}

find_wineserver() {
    local candidate
    for candidate in "$(command -v wineserver || true)" /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver; do
        if [ -n "$candidate" ] && [ -x "$candidate" ]; then
            echo "$candidate"
            return 0
        fi
    done
    return 1
}

# A Wine prefix of our own under build/, made once, with no prompts for the .NET
# and HTML engines that a chess program never uses.
use_wine_prefix() {
    WINE=$(find_wine) || {
        log "Wine not found (Debian package wine64)"
        return 1
    }
    WINESERVER=$(find_wineserver || true)
    export WINEPREFIX=$VELKIN_ROOT/build/wineprefix
    export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    [ -f "$WINEPREFIX/.velkin-ready" ] && return 0
    log "creating the Wine prefix $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    mkdir -p "$VELKIN_ROOT/build"
    local boot_log=$VELKIN_ROOT/build/wineboot.log
    if ! timeout -k 10 300 "$WINE" wineboot -i </dev/null >"$boot_log" 2>&1; then
        log "wineboot failed; its output:"
        tail -n 20 "$boot_log" >&2
        return 1
    fi
    stop_wineserver
    touch "$WINEPREFIX/.velkin-ready"
}

# Waits for the prefix's server and its helper processes to go, so that no Wine
# process outlives the script.
stop_wineserver() {
    [ -n "${WINESERVER:-}" ] || return 0
    timeout 30 "$WINESERVER" -w </dev/null >/dev/null 2>&1 || "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
}
