#!/usr/bin/env bash
# Makes the shipped networks, eval/nets/NeuralNets.nwt, from games the engine
# plays, in numbered chunks: each chunk plays fast games from balanced random
# openings through cutechess-cli (against itself and against Debian's
# stockfish, then against itself again from the endgames those games reach),
# takes the quiet form of picked positions of those games and of random
# variations of them (the workbench's scoring without labels), keeps the
# positions no earlier chunk had, and labels them by stockfish's fixed-node
# search, its centipawns turned into win probabilities by a scale fitted to our
# own search's, and exports them for training. Then our trainer (torch when
# Debian's python3-torch is there, with a checkpoint per epoch) on all the
# chunks' exports, and the workbench's Save Binary. A net whose win
# probability does not beat the hand-crafted evaluation's on its own
# positions of games the training never saw is left out. The result replaces the shipped file only when the
# remaining nets beat it on all those positions together, and the program with
# them then wins a match against the program without.
#
# Usage: tools/make_nets.sh [--keep] [--until games|labels|export|train]
# Work files go to build/nets/ (set VELKIN_NET_WORK to move them). --keep
# goes on from what a run with the same parameters left there: every chunk's
# games, positions and labels are written under their final name only when
# complete, a labelling that was stopped goes on from its last labelled
# position, and training goes on from its last whole epoch. --until stops
# after the named stage (the matches need an otherwise idle machine).
set -euo pipefail

# ---- parameters -------------------------------------------------------------
CHUNKS=23                # chunks of games and labels, each 0.9 million new positions for the general net
SELF_GAMES=16000         # engine against itself, per chunk
STOCKFISH_GAMES=4000     # engine against stockfish, per chunk
HOLDOUT_GAMES=2000       # self-play games kept out of training, for the error figures and each net's gate
NODES=1000               # our nodes per move: the games only give positions, stockfish labels them
STOCKFISH_NODES=400      # stockfish's nodes per move in the games (about our strength at NODES)
OPENING_PLIES=8          # random plies of an opening
OPENING_MAX_CP=60        # openings a depth-6 search scores within this are kept
PICKS=30                 # positions taken from each game per pass (at most one in five plies)
PASSES=6                 # passes over each chunk's games, each with its own seed
RANDOM_PERCENT=50        # share of positions varied by one or two random moves
ENDGAME_NODE_PAIRS="1500:2500"  # endgame games: each pair of node counts plays every endgame start with both colours
ENDGAME_STARTS=400       # starts per endgame net and chunk at most: all of them gave as many
                         # endgame games as other games, and half the labels went to the endgame nets
LABEL_NODES=3000         # stockfish's nodes per label
LABEL_SCALE=190          # centipawns of stockfish per logit: fitted to our depth-10 search's labels
LABEL_JOBS=$(nproc)      # stockfish processes labelling at once
EPOCHS=6
BATCH=1024
ENDGAME_EPOCHS=10        # the endgame nets have far fewer rows
ENDGAME_BATCH=256
RATE=0.0006              # falls geometrically to FINAL_RATE over each run
FINAL_RATE=0.00003
DECAY=0.1                # weight decay: the first layer is large
SYMMETRY=0.2             # the general net's twin term (a position and its colour-flipped twin scoring
                         # alike): on four chunks, 0.5 took its colour gap from 17 to 11 centipawns
                         # for 5% more held-out error, and lost a match to 0.2 by 23 Elo
ENDGAME_SYMMETRY=0.5     # the endgame nets' twin term: it made every one of them more symmetric and
                         # most of them more accurate
TRAIN_HOLDOUT=0.02       # rows the trainer keeps out to report its error
SEED=1
MATCH_GAMES=400          # the program with the new nets against the hand-crafted evaluation
MATCH_TC=10+0.1
# ------------------------------------------------------------------------------

source "$(dirname "${BASH_SOURCE[0]}")/../cmake/steps.sh"
cd "$VELKIN_ROOT"

keep=0
until_stage=all
while [ $# -gt 0 ]; do
    case $1 in
        --keep) keep=1; shift ;;
        --until) until_stage=${2:-}; shift 2 ;;
        *) echo "usage: tools/make_nets.sh [--keep] [--until games|labels|export|train]" >&2; exit 2 ;;
    esac
done
case $until_stage in games|labels|export|train|all) ;; *) echo "no stage $until_stage" >&2; exit 2 ;; esac
made() { [ $keep = 1 ] && [ -s "$1" ]; }

ensure_packages "${BUILD_PACKAGES[@]}" "${NETS_PACKAGES[@]}"
build_native velkin velkin-tool

work=${VELKIN_NET_WORK:-$VELKIN_ROOT/build/nets}
cutechess=$VELKIN_ROOT/../shared/tools/cutechess-cli
tables=$VELKIN_ROOT/../shared/testdata/syzygy
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
python=$(command -v /usr/bin/python3 || command -v python3)  # Debian's, which has numpy and torch
jobs=$(nproc)
started=$SECONDS
export LC_ALL=C  # one byte order for sort and join

step() { log "[$(( (SECONDS - started) / 60 )) min] $*"; }
stop_after() {
    if [ "$until_stage" = "$1" ]; then
        step "stopped after the $1 stage"
        exit 0
    fi
}

# The engines of the games and the tools of the scoring run from a folder of
# their own without any weights file: the games and the quiet positions come
# from the hand-crafted evaluation, whatever is shipped at the time.
mkdir -p "$work/bin" "$work/games" "$work/positions" "$work/labels"
if [ $keep = 0 ] || [ ! -x "$work/bin/velkin" ]; then
    cp build/native/velkin build/native/velkin-tool build/native/EndgameBitbases.egb "$work/bin/"
fi
tool=$work/bin/velkin-tool

# run_games OPENINGS.epd GAMES SEED OUT.pgn REPEAT ENGINE-ARGS...: REPEAT 1
# plays each opening with both colours. The games go to OUT.pgn only when
# all are played.
run_games() {
    local openings=$1 games=$2 seed=$3 out=$4 repeat=$5
    shift 5
    local colours=()
    [ "$repeat" = 1 ] && colours=(-repeat)
    rm -f "$out.part"
    "$cutechess" "$@" -each tc=inf option.OwnBook=false \
        -openings file="$openings" format=epd order=sequential "${colours[@]}" -games "$games" \
        -concurrency "$jobs" -srand "$seed" -draw movenumber=40 movecount=8 score=5 \
        -resign movecount=4 score=1500 -recover -pgnout "$out.part" >"$out.log" 2>&1
    mv "$out.part" "$out"
}

# play GAMES OPENINGS-SEED OUT.pgn REPEAT ENGINE-ARGS...: games from balanced
# random openings. Two copies of one engine at the same node count would only
# replay the game, so self-play takes a fresh opening every game.
play() {
    local games=$1 seed=$2 out=$3 repeat=$4 openings=$1
    shift 4
    [ "$repeat" = 1 ] && openings=$(( games / 2 ))
    "$tool" openings "$work/games/openings-$seed.epd" $openings $OPENING_PLIES "$seed" --max-score $OPENING_MAX_CP \
        >/dev/null
    run_games "$work/games/openings-$seed.epd" "$games" "$seed" "$out" "$repeat" "$@"
}

velkin="cmd=$work/bin/velkin proto=uci"
endgame_nets=(PawnKingEndgame RookEndgame OppositeBishopEndgame BishopEndgame QueenEndgame KnightEndgame
              BishopKnightEndgame RookBishopEndgame RookKnightEndgame QueenRookEndgame GeneralQueenEndgame
              GeneralEndgame)

# chunk_games NAME SEED: the chunk's games against itself and against stockfish,
# then the endgame games. The games reach each endgame net's material only
# some hundreds of times per chunk; games played on from the first position of
# each game that an endgame net takes multiply them, and two node counts make
# the two games of a start part ways.
chunk_games() {
    local name=$1 seed=$2
    local self=$work/games/$name-self.pgn against=$work/games/$name-stockfish.pgn
    if ! made "$self"; then
        step "$name: $SELF_GAMES self-play games at $NODES nodes"
        play $SELF_GAMES $seed "$self" 0 -engine $velkin name=Velkin nodes=$NODES \
            -engine $velkin name=Velkin2 nodes=$NODES
    fi
    if ! made "$against"; then
        step "$name: $STOCKFISH_GAMES games against stockfish"
        play $STOCKFISH_GAMES $(( seed + 1 )) "$against" 1 \
            -engine $velkin name=Velkin nodes=$NODES -engine cmd="$stockfish" proto=uci name=Stockfish nodes=$STOCKFISH_NODES
    fi
    local starts=$work/games/$name-endgame-starts.epd
    if ! made "$starts"; then
        for net in "${endgame_nets[@]}"; do
            "$tool" filter-epd $net "$starts.$net" "$self" "$against" >/dev/null
            sed 's/;.*//' "$starts.$net" | cut -d' ' -f1-4 | sort -u \
                | shuf -n $ENDGAME_STARTS --random-source=<(yes "$seed")
            rm -f "$starts.$net"
        done | sort -u >"$starts.part"
        mv "$starts.part" "$starts"
    fi
    local pair out
    for pair in $ENDGAME_NODE_PAIRS; do
        out=$work/games/$name-endgame-${pair/:/-}.pgn
        if ! made "$out"; then
            step "$name: endgame games at ${pair/:/ and } nodes from $(wc -l <"$starts") starts"
            run_games "$starts" $(( 2 * $(wc -l <"$starts") )) $(( seed + 5 )) "$out" 1 \
                -engine $velkin name=Velkin nodes=${pair%:*} -engine $velkin name=Velkin2 nodes=${pair#*:}
        fi
    done
}

# chunk_positions NAME SEED: the quiet form of picked and randomly varied
# positions of the chunk's games, in PASSES passes (the game result stays
# the label; stockfish's replaces it). Every position is made quiet before it
# is labelled: the evaluation only ever scores quiet positions (the quiescence
# search resolves the rest), and nets trained on positions in the middle of an
# exchange learn to guess tactics instead.
chunk_positions() {
    local name=$1 seed=$2 pass out
    local pgns=("$work/games/$name"-*.pgn)
    for pass in $(seq 1 $PASSES); do
        out=$work/positions/$name-pass$pass.epd
        if ! made "$out"; then
            step "$name: quiet positions, pass $pass of $PASSES"
            "$tool" make-set "$out.part" "${pgns[@]}" --qsearch-only --quiet --threads "$jobs" --picks $PICKS \
                --random $RANDOM_PERCENT --seed $(( seed * 100 + pass )) 2>"$out.log" | tail -1
            mv "$out.part" "$out"
        fi
    done
}

# new_positions OUT.epd SEED IN.epd...: the positions (board, side, castling,
# en passant) that no earlier call kept, once each and in a shuffled order;
# their keys join positions/seen.keys, so a position is labelled only once
# and no training position is one of the held-out ones.
seen=$work/positions/seen.keys
new_positions() {
    local out=$1 seed=$2
    shift 2
    [ -f "$seen" ] || : >"$seen"
    awk '{ sub(/;.*/, ""); print $1 " " $2 " " $3 " " $4 "\t" $0 }' "$@" | sort -t$'\t' -k1,1 -u -S 1G \
        | join -t$'\t' -v 1 - "$seen" >"$out.keyed"
    cut -f1 "$out.keyed" | sort -m -S 1G - "$seen" >"$seen.part"
    cut -f2 "$out.keyed" | shuf --random-source=<(yes "$seed") >"$out.part"
    rm -f "$out.keyed"
    mv "$out.part" "$out"  # the positions first: a stop between the two renames keys nothing twice
    mv "$seen.part" "$seen"
}

# label NAME: stockfish's scores of the chunk's new positions (see
# tools/stockfish_labels.py; a stopped run goes on from its last line).
label() {
    local name=$1
    local in=$work/positions/$name.epd out=$work/labels/$name.txt
    if ! made "$out"; then
        [ $keep = 1 ] || rm -f "$out".part*
        step "$name: labelling $(wc -l <"$in") positions at $LABEL_NODES nodes"
        "$python" tools/stockfish_labels.py score "$in" "$out" --nodes $LABEL_NODES --jobs $LABEL_JOBS \
            --syzygy "$tables" --engine "$stockfish"
    fi
}

# export_chunk NAME: the chunk's labels as the workbench's scored EPD, at
# LABEL_SCALE, and their training export, a folder for each chunk: the
# trainer reads them all as one set, and no step has to hold them all at once.
# Packed (the columns of each row's ones) they take an eighth of the disk.
export_chunk() {
    local name=$1 dir=$work/export/$1
    made "$dir/export.done" && return 0
    step "$name: training export"
    rm -rf "$dir"
    mkdir -p "$dir"
    "$python" tools/stockfish_labels.py labels "$work/labels/$name.txt" "$dir/$name.epd" --scale $LABEL_SCALE >/dev/null
    "$tool" export-training "$dir" "$dir/$name.epd" General "${endgame_nets[@]}" >"$dir/export.log"
    "$python" training/trainer/pack_export.py "$dir/Training/NN" General "${endgame_nets[@]}"
    rm -f "$dir/$name.epd"
    date >"$dir/export.done"
}

# The held-out games come first: their positions are keyed before any
# chunk's, so training never sees them.
if ! made "$work/games/holdout-self.pgn"; then
    step "held-out self-play: $HOLDOUT_GAMES games"
    play $HOLDOUT_GAMES $(( SEED + 2 )) "$work/games/holdout-self.pgn" 0 -engine $velkin name=Velkin nodes=$NODES \
        -engine $velkin name=Velkin2 nodes=$NODES
fi
chunk_positions holdout $(( SEED + 2 ))
made "$work/positions/holdout.epd" || new_positions "$work/positions/holdout.epd" $SEED "$work/positions"/holdout-pass*.epd

for chunk in $(seq -f %03g 1 $CHUNKS); do
    name=chunk$chunk
    seed=$(( SEED + 10 * 10#$chunk ))
    chunk_games $name $seed
    [ "$until_stage" = games ] && continue
    chunk_positions $name $seed
    if ! made "$work/positions/$name.epd"; then
        new_positions "$work/positions/$name.epd" $seed "$work/positions/$name"-pass*.epd
    fi
    step "$name: $(wc -l <"$work/positions/$name.epd") new positions"
    [ "$chunk" = 001 ] && label holdout
    label $name
    [ "$until_stage" = labels ] && continue
    export_chunk $name
done
stop_after games
stop_after labels
stop_after export

mkdir -p "$work/sets"
"$python" tools/stockfish_labels.py labels "$work/labels/holdout.txt" "$work/sets/holdout.epd" --scale $LABEL_SCALE

# train NET EPOCHS BATCH [OPTIONS...]: one run of a net on every chunk's
# export, with a checkpoint per epoch; a finished net keeps its weights under
# --keep.
nn=$work/root/Training/NN
exports=$(printf '%s:' "$work/export"/chunk*/Training/NN)
train_net() {
    local net=$1 epochs=$2 batch=$3
    shift 3
    made "$nn/$net.done" && return 0
    [ $keep = 1 ] || rm -f "$nn/$net.checkpoint"
    step "training $net for $epochs epochs"
    (cd "$nn" && "$python" trainNet.py "$net" --epochs $epochs --batch $batch --rate $RATE \
        --final-rate $FINAL_RATE --decay $DECAY --seed $SEED --holdout $TRAIN_HOLDOUT --checkpoint "$net.checkpoint" \
        --data "${exports%:}" "$@")
    echo "$epochs epochs" >"$nn/$net.done"
}
mkdir -p "$nn"
cp training/trainer/*.py "$nn/"
[ $keep = 1 ] || rm -f "$nn"/*.done "$nn"/*Weights.txt
# One thread each (see torch_trainer), so the nets train side by side.
pids=()
train_net General $EPOCHS $BATCH --symmetry $SYMMETRY >"$nn/General.log" 2>&1 &
pids+=($!)
for net in "${endgame_nets[@]}"; do
    train_net "$net" $ENDGAME_EPOCHS $ENDGAME_BATCH --symmetry $ENDGAME_SYMMETRY >"$nn/$net.log" 2>&1 &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
for net in General "${endgame_nets[@]}"; do tail -n1 "$nn/$net.log"; done
rm -f "$nn"/*.checkpoint
# Save Binary takes the trained text weights over the nets in force beside the
# tool; its copy here has no weights file, so the file holds the trained nets
# alone.
"$tool" save-binary "$work/root" "$work/NeuralNets.nwt"
stop_after train

# Each net must beat the hand-crafted evaluation on its own held-out
# positions; one that does not loses its weights and stays unloaded.
step "held-out error of each net"
hand_crafted=$("$tool" label-error "$work/sets/holdout.epd")
with_nets=$("$tool" label-error "$work/sets/holdout.epd" --nets "$work")
class_error() { sed -n "s/^class $1 positions [0-9]* mse //p" <<<"$2"; }
for net in General "${endgame_nets[@]}"; do
    ours=$(class_error $net "$with_nets")
    theirs=$(class_error $net "$hand_crafted")
    if [ -n "$ours" ] && python3 -c "import sys; sys.exit(0 if $ours < $theirs else 1)"; then
        log "$net kept: $ours against $theirs"
    else
        log "$net dropped: ${ours:-no positions} against ${theirs:-no positions}"
        rm -f "$nn/${net}Weights.txt" "$nn/${net}PawnWeights.txt"
    fi
done
if ! ls "$nn"/*Weights.txt >/dev/null 2>&1; then
    step "no net beats the hand-crafted evaluation on its own positions: eval/nets/NeuralNets.nwt is kept"
    exit 0
fi
"$tool" save-binary "$work/root" "$work/NeuralNets.nwt"

step "held-out error"
with_nets=$("$tool" label-error "$work/sets/holdout.epd" --nets "$work")
log "nets:"$'\n'"$with_nets"
log "hand-crafted:"$'\n'"$hand_crafted"
nets_error=${with_nets##* }
hand_error=${hand_crafted##* }
if ! python3 -c "import sys; sys.exit(0 if $nets_error < $hand_error else 1)"; then
    step "the nets do not beat the hand-crafted evaluation's error: eval/nets/NeuralNets.nwt is kept"
    exit 0
fi
# match_and_ship NAME: replaces the shipped file with $work/NeuralNets.nwt when
# the program with it scores above 50% against the hand-crafted evaluation.
match_and_ship() {
    step "match of $1: $MATCH_GAMES games at $MATCH_TC against the hand-crafted evaluation"
    VELKIN_NETS_FILE=$work/NeuralNets.nwt bench/nets_match.sh $MATCH_GAMES $MATCH_TC "$jobs" | tee "$work/match.txt"
    local score
    score=$(sed -n 's/^Score of Nets vs HandCrafted: .*\[\([0-9.]*\)\].*/\1/p' "$work/match.txt")
    if python3 -c "import sys; sys.exit(0 if ${score:-0} > 0.5 else 1)"; then
        cp "$work/NeuralNets.nwt" eval/nets/NeuralNets.nwt
        step "eval/nets/NeuralNets.nwt replaced ($(sha256sum eval/nets/NeuralNets.nwt | cut -c1-16)...)"
        return 0
    fi
    step "$1 score ${score:-nothing} against the hand-crafted evaluation"
    return 1
}

match_and_ship "the kept nets" && exit 0
# The general net plays most of a game, so when the file loses with it, the
# endgame nets may still win without it.
if [ -f "$nn/GeneralWeights.txt" ] && [ "$(ls "$nn"/*EndgameWeights.txt 2>/dev/null)" ]; then
    rm -f "$nn/GeneralWeights.txt" "$nn/GeneralPawnWeights.txt"
    "$tool" save-binary "$work/root" "$work/NeuralNets.nwt"
    match_and_ship "the endgame nets alone" && exit 0
fi
step "eval/nets/NeuralNets.nwt is kept"
