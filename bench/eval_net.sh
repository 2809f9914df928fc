#!/usr/bin/env bash
# The general net over perft trees (incremental updates plus forward passes)
# with each kernel set in turn: the native AVX2 build, and two benchmark builds
# whose networks run the SSE and the scalar kernels.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../cmake/steps.sh"
cd "$VELKIN_ROOT"
ensure_packages "${BUILD_PACKAGES[@]}"

for set in avx2 sse scalar; do
    if [ "$set" = avx2 ]; then
        dir=build/native
        configure_build "$dir" -DVELKIN_SIMD=AVX2
    else
        dir=build/bench-kernels-$set
        configure_build "$dir" -DVELKIN_SIMD=AVX2 -DVELKIN_FORCE_KERNELS=$set
    fi
    cmake --build "$dir" -j "$VELKIN_JOBS" --target eval-net-bench >&2
    "$dir/bench/eval-net-bench" "$@"
done
