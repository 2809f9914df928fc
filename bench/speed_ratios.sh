#!/usr/bin/env bash
# Every speed figure of the engine beside its reference, in one run, each as
# ours/reference with both raw figures:
#   - node rate on one thread against Debian's Ethereal, four middlegame and
#     endgame positions, "go movetime 3000", Hash 256, both over UCI;
#   - node rate on 8 threads over 1 thread, ours and Ethereal's, 3-second
#     searches, and ours alone for 100 ms searches;
#   - perft against Debian's Stockfish (bench/perft.sh);
#   - Syzygy WDL probes against libfathom (tablebase-bench --against-fathom).
# A node rate is the nodes over the time that the engine's last "info" line of
# each search gives, summed over the searches, so that both engines are read
# alike whenever they stop. Each position starts from "ucinewgame".
# A measurement: the load average is printed, since a busy machine moves the
# figures, the 8-thread ones most.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../cmake/steps.sh"
source "$(dirname "${BASH_SOURCE[0]}")/uci_engine.sh"
cd "$VELKIN_ROOT"

POSITIONS=(
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"
    "6k1/5ppp/8/8/2r5/8/5PPP/3R2K1 w - - 0 1"
)
LONG_MS=3000
SHORT_MS=100
SHORT_REPEATS=5  # short searches vary more, so each position is searched several times

ensure_packages "${BUILD_PACKAGES[@]}" stockfish ethereal-chess libfathom-dev
build_native velkin perft-bench tablebase-bench

velkin=$VELKIN_ROOT/build/native/velkin
# Debian puts it under /usr/games, which root's PATH leaves out.
ethereal=$(command -v ethereal-chess || echo /usr/games/ethereal-chess)
[ -x "$ethereal" ] || { log "ethereal-chess not found"; exit 1; }

# Settings beyond Hash and Threads: our book would answer some positions
# without a search.
declare -A ENGINE_COMMAND=([velkin]=$velkin [ethereal]=$ethereal)
declare -A ENGINE_OPTIONS=([velkin]="OwnBook value false" [ethereal]="")

# search_figures ENGINE THREADS MILLISECONDS REPEATS: prints "NODES MILLISECONDS"
# summed over every position's searches.
search_figures() {
    local name=$1 threads=$2 movetime=$3 repeats=$4 fen run nodes=0 ms=0 n t
    # Settings and logs the engine may write stay out of the tree.
    local dir
    dir=$(mktemp -d)
    pushd "$dir" >/dev/null
    uci_start "${ENGINE_COMMAND[$name]}" || { uci_quit; popd >/dev/null; return 1; }
    log "$UCI_NAME, $threads thread(s), go movetime $movetime"
    uci_send "setoption name Hash value 256" "setoption name Threads value $threads"
    [ -z "${ENGINE_OPTIONS[$name]}" ] || uci_send "setoption name ${ENGINE_OPTIONS[$name]}"
    for fen in "${POSITIONS[@]}"; do
        for ((run = 0; run < repeats; run++)); do
            uci_send ucinewgame "position fen $fen" isready
            uci_wait readyok 120 || break 2
            UCI_INFO=""
            uci_send "go movetime $movetime"
            uci_wait bestmove $((movetime / 1000 + 30)) || break 2
            n=$(uci_field nodes "$UCI_INFO") && t=$(uci_field time "$UCI_INFO") || {
                log "$name gave no node count for $fen"
                continue
            }
            nodes=$((nodes + n))
            ms=$((ms + t))
        done
    done
    uci_quit
    popd >/dev/null
    rm -rf "$dir"
    [ "$ms" -gt 0 ] || return 1
    echo "$nodes $ms"
}

# mnps "NODES MILLISECONDS": millions of nodes per second.
mnps() { awk -v n="${1% *}" -v t="${1#* }" 'BEGIN { printf "%.3f", n / t / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

echo "VelkinChess speed ratios, load average $(cut -d ' ' -f 1-3 /proc/loadavg 2>/dev/null || echo unknown)"

declare -A rate=()
for config in "velkin 1 $LONG_MS 1" "ethereal 1 $LONG_MS 1" "velkin 8 $LONG_MS 1" "ethereal 8 $LONG_MS 1" \
    "velkin 1 $SHORT_MS $SHORT_REPEATS" "velkin 8 $SHORT_MS $SHORT_REPEATS"; do
    read -r name threads movetime repeats <<<"$config"
    key="$name/$threads/$movetime"
    if figures=$(search_figures "$name" "$threads" "$movetime" "$repeats"); then
        rate[$key]=$(mnps "$figures")
        echo "$name, $threads thread(s), movetime $movetime x $repeats per position: ${figures% *} nodes in ${figures#* } ms, ${rate[$key]} Mnps"
    else
        log "$name gave no figures for $threads thread(s), movetime $movetime"
        rate[$key]=0
    fi
done

echo
echo "perft (bench/perft.sh):"
perft_output=$(PERFT_RUNS=${PERFT_RUNS:-3} bench/perft.sh) || log "bench/perft.sh failed"
printf '%s\n' "$perft_output"

echo
echo "Syzygy WDL probes (tablebase-bench --against-fathom):"
probe_output="not built"
if grep -q -- "--against-fathom" bench/tablebase_bench.cpp && [ -x build/native/bench/tablebase-bench ]; then
    probe_output=$(build/native/bench/tablebase-bench --against-fathom 2>&1) || probe_output+=$'\n(tablebase-bench failed)'
fi
printf '%s\n' "$probe_output"

echo
printf '%-44s %12s %12s %8s\n' figure velkin reference ratio
row() { printf '%-44s %12s %12s %8s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }
scaling() { ratio "${rate[$1/8/$2]}" "${rate[$1/1/$2]}"; }
row "node rate, 1 thread, Mnps (Ethereal)" "${rate[velkin/1/$LONG_MS]}" "${rate[ethereal/1/$LONG_MS]}"
row "8 threads over 1, ${LONG_MS} ms searches (Ethereal)" "$(scaling velkin $LONG_MS)" "$(scaling ethereal $LONG_MS)"
printf '%-44s %12s %12s %8s\n' "8 threads over 1, ${SHORT_MS} ms searches" "$(scaling velkin $SHORT_MS)" - -
# perft.sh's table rows: "NAME DEPTH NODES VELKIN STOCKFISH RATIOx"
while read -r name depth _ ours theirs _; do
    row "perft $name depth $depth, Mnps (Stockfish)" "$ours" "$theirs"
done < <(printf '%s\n' "$perft_output" | grep -E '^[a-z0-9]+ +[0-9]+ +[0-9]+ +[0-9.]+ +[0-9.]+ +[0-9.]+x$' || true)
if [ "$probe_output" = "not built" ]; then
    printf '%-44s %s\n' "Syzygy WDL probes (libfathom)" "not built"
else
    printf '%-44s %s\n' "Syzygy WDL probes (libfathom)" "as tablebase-bench printed above"
fi
