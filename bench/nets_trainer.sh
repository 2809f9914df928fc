#!/usr/bin/env bash
# Our trainer's speed on the general net, numpy (with scipy) against torch:
# seconds for one epoch over a million rows, each on one thread. The rows are
# the export of quiet positions of the test games, repeated to the count (the
# speed depends on the number of rows and their ones, not on what they say).
#
# Usage: bench/nets_trainer.sh [ROWS [BATCH]]   (default 1000000 1024)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../cmake/steps.sh"
cd "$VELKIN_ROOT"

rows=${1:-1000000}
batch=${2:-1024}
ensure_packages "${BUILD_PACKAGES[@]}" "${NETS_PACKAGES[@]}"
build_native velkin-tool
python=$(command -v /usr/bin/python3 || command -v python3)
tool=$VELKIN_ROOT/build/native/velkin-tool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" make-set "$work/quiet.epd" "$VELKIN_ROOT/../shared/testdata/games/sf-eth.pgn" --qsearch-only --quiet \
    --picks 12 --random 30 --seed 7 2>/dev/null >/dev/null
"$tool" export-training "$work" "$work/quiet.epd" General >/dev/null
nn=$work/Training/NN
"$python" - "$nn" "$rows" <<'PY'
import sys, numpy as np
nn, rows = sys.argv[1], int(sys.argv[2])
labels = np.fromfile(f"{nn}/GeneralLabels.dat", "<f4")
data = np.fromfile(f"{nn}/GeneralData.dat", np.uint8).reshape(len(labels), -1)
repeats = rows // len(labels) + 1
np.tile(data, (repeats, 1))[:rows].tofile(f"{nn}/GeneralData.dat")
np.tile(labels, repeats)[:rows].astype("<f4").tofile(f"{nn}/GeneralLabels.dat")
PY
cp training/trainer/*.py "$nn/"
for backend in numpy torch; do
    (cd "$nn" && /usr/bin/time -o "$work/time" -f '%e' env OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 \
        "$python" trainNet.py General --epochs 1 --batch "$batch" --holdout 0 --backend $backend \
        --rate 0.0006 --decay 0.1 >/dev/null)
    echo "$backend: one epoch over $rows rows of the general net in $(cat "$work/time") s"
done
