#!/usr/bin/env bash
# Perft speed against a reference: runs build/native/bench/perft-bench and, on
# the same positions and depths, Debian's stockfish ("go perft N" over UCI), and
# prints both speeds in millions of leaf nodes per second and their ratio.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../cmake/steps.sh"
source "$(dirname "${BASH_SOURCE[0]}")/uci_engine.sh"
cd "$VELKIN_ROOT"

# The positions perft-bench measures, by the names it prints.
declare -A FENS=(
    [startpos]="rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
    [kiwipete]="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
)

ensure_packages "${BUILD_PACKAGES[@]}" stockfish
build_native perft-bench

# Debian puts it under /usr/games, which root's PATH leaves out.
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
[ -x "$stockfish" ] || { log "stockfish not found"; exit 1; }

# stockfish_perft FEN DEPTH: prints "NODES SECONDS", timed from "go" to the
# "Nodes searched" line, start-up excluded.
stockfish_perft() {
    local fen=$1 depth=$2 start stop nodes=""
    uci_start "$stockfish" || { uci_quit; return 1; }
    uci_send "setoption name Threads value 1" "position fen $fen" isready
    uci_wait readyok 60 || { uci_quit; return 1; }
    start=$EPOCHREALTIME
    uci_send "go perft $depth"
    uci_wait "Nodes searched: " 600 && nodes=${UCI_LINE#Nodes searched: }
    stop=$EPOCHREALTIME
    uci_quit
    [ -n "$nodes" ] || return 1
    echo "$nodes $(awk -v a="$start" -v b="$stop" 'BEGIN { printf "%.6f", b - a }')"
}

# Each side's best of several runs, so that a busy moment elsewhere on the
# machine does not decide the ratio.
runs=${PERFT_RUNS:-3}
echo "VelkinChess perft-bench against $("$stockfish" </dev/null 2>/dev/null | head -n 1), best of $runs runs"
status=0
declare -A best_mnps=() depths=() counts=() sf_best=() sf_counts=()
names=()
for ((run = 1; run <= runs; run++)); do
    bench_output=$(build/native/bench/perft-bench) || status=1
    printf '%s\n' "$bench_output"
    # perft-bench lines: "NAME depth D: NODES nodes in S s, M Mnps"
    while read -r name _ depth nodes _ _ _ _ mnps _; do
        [ -n "${depths[$name]:-}" ] || names+=("$name")
        depths[$name]=${depth%:}
        counts[$name]=$nodes
        if [ -z "${best_mnps[$name]:-}" ] || awk -v a="$mnps" -v b="${best_mnps[$name]}" 'BEGIN { exit !(a > b) }'; then
            best_mnps[$name]=$mnps
        fi
    done < <(printf '%s\n' "$bench_output" | grep -E '^[a-z0-9]+ depth [0-9]+: [0-9]+ nodes in [0-9.]+ s')
    for name in "${names[@]}"; do
        fen=${FENS[$name]:-}
        [ -n "$fen" ] || continue
        read -r sf_nodes sf_seconds < <(stockfish_perft "$fen" "${depths[$name]}") || continue
        sf_mnps=$(awk -v n="$sf_nodes" -v t="$sf_seconds" 'BEGIN { printf "%.1f", n / t / 1e6 }')
        echo "stockfish $name depth ${depths[$name]}: $sf_nodes nodes in $sf_seconds s, $sf_mnps Mnps"
        sf_counts[$name]=$sf_nodes
        if [ -z "${sf_best[$name]:-}" ] || awk -v a="$sf_mnps" -v b="${sf_best[$name]}" 'BEGIN { exit !(a > b) }'; then
            sf_best[$name]=$sf_mnps
        fi
    done
done

echo
printf '%-10s %5s %12s %12s %12s %8s\n' position depth nodes "velkin Mnps" "sf Mnps" ratio
for name in "${names[@]}"; do
    if [ -z "${FENS[$name]:-}" ]; then
        log "no reference position for $name"
        continue
    fi
    if [ -z "${sf_best[$name]:-}" ]; then
        log "stockfish gave no node count for $name"
        status=1
        continue
    fi
    if [ "${sf_counts[$name]}" != "${counts[$name]}" ]; then
        log "$name: velkin counts ${counts[$name]}, stockfish ${sf_counts[$name]}"
        status=1
    fi
    awk -v n="$name" -v d="${depths[$name]}" -v c="${counts[$name]}" -v v="${best_mnps[$name]}" -v s="${sf_best[$name]}" \
        'BEGIN { printf "%-10s %5d %12d %12.1f %12.1f %7.2fx\n", n, d, c, v, s, v / s }'
done
[ ${#names[@]} -gt 0 ] || { log "perft-bench printed no result"; status=1; }
exit "$status"
