#!/usr/bin/env bash
# Strength of the shipped nets: the program with its NeuralNets.nwt against the
# same program without it (every position on the hand-crafted evaluation),
# through cutechess-cli, each balanced opening played with both colours.
# Prints the score of the nets, the Elo difference with its error margin and
# the share of draws.
#
# Usage: bench/nets_match.sh [GAMES [TC [CONCURRENCY]]]   (default 400 10+0.1 nproc)
# TC may also be nodes=N: every move searches N nodes, whatever the load of the
# machine (a quick screen of new nets; the nets' own speed cost then counts
# for nothing).
# VELKIN_NETS_FILE names another weights file to match instead of the shipped one;
# VELKIN_OPPONENT_NETS_FILE gives the opponent a weights file too (new nets
# against the shipped ones), and the opponent is then named Opponent.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../cmake/steps.sh"
cd "$VELKIN_ROOT"

games=${1:-400}
tc=${2:-10+0.1}
concurrency=${3:-$(nproc)}
limit=(tc="$tc")
[[ $tc == nodes=* ]] && limit=(tc=inf "$tc")
openings_seed=9001  # not one the pipeline's games used

nets_file=${VELKIN_NETS_FILE:-$VELKIN_ROOT/eval/nets/NeuralNets.nwt}
opponent_file=${VELKIN_OPPONENT_NETS_FILE:-}
opponent=HandCrafted
[ -n "$opponent_file" ] && opponent=Opponent

ensure_packages "${BUILD_PACKAGES[@]}" libqt6core6
build_native velkin velkin-tool
[ -f "$nets_file" ] || { log "$nets_file is missing"; exit 1; }
[ -z "$opponent_file" ] || [ -f "$opponent_file" ] || { log "$opponent_file is missing"; exit 1; }

work=$(mktemp -d /tmp/velkin-nets-match.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/nets" "$work/handcrafted"
for dir in nets handcrafted; do
    cp build/native/velkin build/native/EndgameBitbases.egb "$work/$dir/"
done
cp "$nets_file" "$work/nets/NeuralNets.nwt"
[ -z "$opponent_file" ] || cp "$opponent_file" "$work/handcrafted/NeuralNets.nwt"

# Openings judged by the hand-crafted evaluation alone, so they favour neither side.
mkdir -p "$work/tool" && cp build/native/velkin-tool build/native/EndgameBitbases.egb "$work/tool/"
"$work/tool/velkin-tool" openings "$work/openings.epd" $(( (games + 1) / 2 )) 8 $openings_seed --depth 8 \
    --max-score 40 >/dev/null

log "$games games at $tc, $concurrency at a time (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
../shared/tools/cutechess-cli \
    -engine cmd="$work/nets/velkin" dir="$work/nets" name=Nets proto=uci \
    -engine cmd="$work/handcrafted/velkin" dir="$work/handcrafted" name=$opponent proto=uci \
    -each "${limit[@]}" option.OwnBook=false option.Hash=32 \
    -openings file="$work/openings.epd" format=epd order=sequential -repeat -games "$games" \
    -concurrency "$concurrency" -recover -pgnout "$work/games.pgn" >"$work/match.log" 2>&1 || true

grep -E '^(Score of|Elo difference)' "$work/match.log" | tail -2
losses=$(grep -c 'loses on time' "$work/match.log" || true)
echo "games lost on time: $losses; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
