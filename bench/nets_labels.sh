#!/usr/bin/env bash
# The labellers the nets pipeline could use, side by side on quiet positions
# of real games (the test games, which no pipeline plays): CPU time per
# position of our own search at depths 6, 8 and 10 and of Debian's stockfish
# at several node counts, each one's mean squared difference of win
# probabilities from stockfish's search of REFERENCE_NODES, and the scale that
# brings each stockfish labelling nearest to our depth-10 search's labels.
# The CPU times count each process's start (for stockfish about half a second
# of CPU, loading its net), so they need a thousand positions or more.
#
# Usage: bench/nets_labels.sh [POSITIONS [JOBS]]   (default 1000 4)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../cmake/steps.sh"
cd "$VELKIN_ROOT"

positions=${1:-1000}
jobs=${2:-4}
STOCKFISH_NODES="1000 3000 10000"
OUR_DEPTHS="6 8 10"
REFERENCE_NODES=200000

ensure_packages "${BUILD_PACKAGES[@]}" "${NETS_PACKAGES[@]}"
build_native velkin-tool
python=$(command -v /usr/bin/python3 || command -v python3)
tool=$VELKIN_ROOT/build/native/velkin-tool
tables=$VELKIN_ROOT/../shared/testdata/syzygy
labels="$python $VELKIN_ROOT/tools/stockfish_labels.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" make-set "$work/quiet.epd" "$VELKIN_ROOT/../shared/testdata/games/sf-eth.pgn" --qsearch-only --quiet \
    --picks 12 --random 30 --threads "$jobs" --seed 7 2>/dev/null >/dev/null
head -n "$positions" "$work/quiet.epd" >"$work/sample.epd"
count=$(wc -l <"$work/sample.epd")

# cpu_ms COMMAND...: the command's CPU time (its own and its children's) per position, in ms.
cpu_ms() {
    /usr/bin/time -o "$work/time" -f '%U %S' "$@" >/dev/null 2>&1
    "$python" -c "import sys; u, s = map(float, sys.argv[1:]); print(f'{(u + s) * 1000 / $count:.1f}')" $(cat "$work/time")
}

echo "$count quiet positions, $jobs jobs"
for depth in $OUR_DEPTHS; do
    echo "ours depth $depth: $(cpu_ms "$tool" score-epd "$work/sample.epd" "$work/ours-$depth.epd" $depth "$jobs" \
        --syzygy "$tables") ms of CPU a position"
done
for nodes in $STOCKFISH_NODES $REFERENCE_NODES; do
    echo "stockfish $nodes nodes: $(cpu_ms $labels score "$work/sample.epd" "$work/sf-$nodes.txt" --nodes $nodes \
        --jobs "$jobs" --syzygy "$tables") ms of CPU a position;" \
        "$($labels fit "$work/sf-$nodes.txt" "$work/ours-${OUR_DEPTHS##* }.epd")"
done

# The mean squared difference from the reference, stockfish's centipawns at
# the scale the pipeline uses.
scale=$(sed -n 's/^LABEL_SCALE=\([0-9.]*\).*/\1/p' tools/make_nets.sh)
"$python" - "$work" "$scale" "$REFERENCE_NODES" $OUR_DEPTHS -- $STOCKFISH_NODES <<'EOF'
import math, sys
work, scale, reference = sys.argv[1], float(sys.argv[2]), sys.argv[3]
rest = sys.argv[4:]
depths, nodes = rest[:rest.index("--")], rest[rest.index("--") + 1:]
key = lambda fen: " ".join(fen.split()[:4])
def engine(name):
    result = {}
    for line in open(f"{work}/{name}"):
        fen, cp = line.rstrip("\n").split("\t")
        result[key(fen)] = 1 / (1 + math.exp(-max(-60.0, min(60.0, int(cp) / scale))))
    return result
ours = lambda name: {key(line): float(line.split('"')[1]) for line in open(f"{work}/{name}")}
truth = engine(f"sf-{reference}.txt")
sources = [(f"ours depth {d}", ours(f"ours-{d}.epd")) for d in depths]
sources += [(f"stockfish {n} nodes", engine(f"sf-{n}.txt")) for n in nodes]
for name, labels in sources:
    common = [k for k in truth if k in labels]
    error = sum((labels[k] - truth[k]) ** 2 for k in common) / len(common)
    print(f"{name}: mean squared difference from stockfish at {reference} nodes {error:.5f} ({len(common)} positions)")
EOF
