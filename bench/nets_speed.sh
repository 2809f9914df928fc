#!/usr/bin/env bash
# Speed cost of the shipped nets: the engine's bench (its fixed positions, one
# thread) with NeuralNets.nwt beside the program and without it, in the AVX2
# and in an SSE build of the native program. Prints nodes per second and the
# ratio nets / hand-crafted for each.
# The bench's rate is its total nodes over its total time, so a net that
# shrinks one position's tree shifts the weight to the other position and
# moves the ratio by itself. The second figure is search-bench's one-thread
# rate over ten middlegame and endgame positions at depth 14, where no single
# tree decides it.
# VELKIN_NETS_FILE names another weights file to measure instead of the shipped one.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../cmake/steps.sh"
cd "$VELKIN_ROOT"
nets_file=${VELKIN_NETS_FILE:-$VELKIN_ROOT/eval/nets/NeuralNets.nwt}
[ -f "$nets_file" ] || { log "$nets_file is missing"; exit 1; }
ensure_packages "${BUILD_PACKAGES[@]}"
build_native velkin-tool search-bench
configure_build build/native-sse -DVELKIN_SIMD=SSE
cmake --build build/native-sse -j "$VELKIN_JOBS" --target velkin-tool search-bench >&2

work=$(mktemp -d /tmp/velkin-nets-speed.XXXXXX)
trap 'rm -rf "$work"' EXIT

# program_dir BUILD-DIR WITH-NETS: a folder with the build's programs and the
# bitbases, and the weights file when WITH-NETS is "nets".
program_dir() {
    local dir=$work/$(basename "$1")-$2
    if [ ! -d "$dir" ]; then
        mkdir -p "$dir"
        cp "$1/velkin-tool" "$1/bench/search-bench" "$1/EndgameBitbases.egb" "$dir/"
        [ "$2" = nets ] && cp "$nets_file" "$dir/NeuralNets.nwt"
    fi
    echo "$dir"
}

# bench_nps BUILD-DIR WITH-NETS: the best nodes per second of three runs.
bench_nps() {
    local dir best=0 nps
    dir=$(program_dir "$1" "$2")
    for _ in 1 2 3; do
        nps=$("$dir/velkin-tool" bench 2>/dev/null | awk '$1 == "nps" { print $2 }')
        [ "${nps:-0}" -gt "$best" ] && best=$nps
    done
    echo "$best"
}

# positions_nps BUILD-DIR WITH-NETS: search-bench's one-thread rate, the best of
# three rounds (a depth-1 run stands in for its thread counts).
positions_nps() {
    local dir
    dir=$(program_dir "$1" "$2")
    (cd "$dir" && ./search-bench 14 1 3) | awk '/^1 thread, depth 14/ { print $(NF - 1) * 1000 }'
}

report() {
    awk -v b="$1" -v what="$2" -v w="$3" -v h="$4" \
        'BEGIN { printf "%-10s %-14s nets %8d nps  hand-crafted %8d nps  ratio %.2f\n", b, what, w, h, w / h }'
}

for build in native native-sse; do
    report "$build" "bench" "$(bench_nps "build/$build" nets)" "$(bench_nps "build/$build" handcrafted)"
    report "$build" "ten positions" "$(positions_nps "build/$build" nets)" "$(positions_nps "build/$build" handcrafted)"
done
