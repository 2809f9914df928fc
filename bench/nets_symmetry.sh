#!/usr/bin/env bash
# Colour symmetry of a weights file: eval(P) against eval(colour-flipped P)
# over the sample games' positions that the nets score, as the shipped-nets
# test measures it (mean, percentiles and maximum of |d| in centipawns, and
# the correlation of the two scores).
#
# Usage: bench/nets_symmetry.sh [FILE]   (default: the shipped eval/nets/NeuralNets.nwt)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../cmake/steps.sh"
cd "$VELKIN_ROOT"
nets_file=$(realpath "${1:-eval/nets/NeuralNets.nwt}")
[ -f "$nets_file" ] || { log "$nets_file is missing"; exit 1; }
ensure_packages "${BUILD_PACKAGES[@]}"
build_native velkin_tests
VELKIN_TEST_NETS_FILE=$nets_file build/native/tests/velkin_tests \
    --gtest_filter='ShippedNetsTest.EvaluationIsColourFlipSymmetric' 2>&1 | grep -E '^colour flip|FAILED|Expected|Which is' || true
