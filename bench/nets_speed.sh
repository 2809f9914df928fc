#!/usr/bin/env bash
# Speed cost of the shipped nets: the engine's bench (its fixed positions, one
# thread) with NeuralNets.nwt beside the program and without it, in the AVX2
# and in an SSE build of the native program. Prints nodes per second and the
# ratio nets / hand-crafted for each.
# VELKIN_NETS_FILE names another weights file to measure instead of the shipped one.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../cmake/steps.sh"
cd "$VELKIN_ROOT"
nets_file=${VELKIN_NETS_FILE:-$VELKIN_ROOT/eval/nets/NeuralNets.nwt}
[ -f "$nets_file" ] || { log "$nets_file is missing"; exit 1; }
ensure_packages "${BUILD_PACKAGES[@]}"
build_native velkin-tool
configure_build build/native-sse -DVELKIN_SIMD=SSE
cmake --build build/native-sse -j "$VELKIN_JOBS" --target velkin-tool >&2

work=$(mktemp -d /tmp/velkin-nets-speed.XXXXXX)
trap 'rm -rf "$work"' EXIT

# bench_nps BUILD-DIR WITH-NETS: the best nodes per second of three runs.
bench_nps() {
    local dir=$work/$(basename "$1")-$2 best=0 nps
    mkdir -p "$dir"
    cp "$1/velkin-tool" "$1/EndgameBitbases.egb" "$dir/"
    [ "$2" = nets ] && cp "$nets_file" "$dir/NeuralNets.nwt"
    for _ in 1 2 3; do
        nps=$("$dir/velkin-tool" bench 2>/dev/null | awk '$1 == "nps" { print $2 }')
        [ "${nps:-0}" -gt "$best" ] && best=$nps
    done
    echo "$best"
}

for build in native native-sse; do
    with=$(bench_nps "build/$build" nets)
    without=$(bench_nps "build/$build" handcrafted)
    awk -v b="$build" -v w="$with" -v h="$without" \
        'BEGIN { printf "%-10s nets %8d nps  hand-crafted %8d nps  ratio %.2f\n", b, w, h, w / h }'
done
