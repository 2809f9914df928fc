#!/usr/bin/env bash
# Makes the shipped networks, eval/nets/NeuralNets.nwt, from games the engine
# plays: balanced random openings, fast games through cutechess-cli (against
# itself and against Debian's stockfish, and against itself again from the
# endgames those games reach), scored position sets from the
# workbench's own scoring at two fixed depths (tablebase labels where the test
# tables reach), the workbench's training export, our trainer (the general
# net and the endgame nets, first on the many cheap labels, then on the
# deeper ones), and the workbench's Save Binary. A net whose win
# probability does not beat the hand-crafted evaluation's on its own positions
# of games the training never saw is left out. The result replaces the shipped
# file only when the remaining nets beat it on all those positions together,
# and the program with them then wins a match against the program without.
#
# Usage: tools/make_nets.sh [--keep]. Work files go to build/nets/ (set
# VELKIN_NET_WORK to move them); --keep reuses the games and scored sets
# already made there by a run with the same parameters.
set -euo pipefail

# ---- parameters -------------------------------------------------------------
GAME_ROUNDS=3            # rounds of games, each with its own openings
SELF_GAMES=8000          # engine against itself, per round
STOCKFISH_GAMES=2000     # engine against stockfish, per round
HOLDOUT_GAMES=2000       # self-play games kept out of training, for the error figures and each net's gate
NODES=2000               # our nodes per move
STOCKFISH_NODES=800      # stockfish's nodes per move (about our strength at NODES)
OPENING_PLIES=8          # random plies of an opening
OPENING_MAX_CP=60        # openings a depth-6 search scores within this are kept
SCORE_DEPTH=6            # search depth of the labels
PICKS=30                 # positions taken from each game per pass
PASSES=3                 # scoring passes over the games, each with its own seed
RANDOM_PERCENT=30        # share of positions varied by one or two random moves
RESULT_WEIGHT=0.2        # share of the game result in a label; at 0.5 both the general and the
                         # endgame nets lost their matches by more: fast games' results are noisy
ENDGAME_NODE_PAIRS="1500:2500"  # endgame games: each pair of node counts plays every endgame start with both colours
PRETRAIN_DEPTH=3         # the nets first learn from many positions at this cheap depth
PRETRAIN_PASSES=8        # passes over each round's games for those positions
ENDGAME_PRETRAIN_PASSES=3
PRETRAIN_RANDOM=50       # their share varied by random moves, as the search's own positions are
PRETRAIN_EPOCHS=2
EPOCHS=3                 # the general net's, on the labels at SCORE_DEPTH
BATCH=1024
ENDGAME_EPOCHS=10        # the endgame nets have tens of thousands of rows, not millions
ENDGAME_BATCH=256
RATE=0.0006              # falls geometrically to FINAL_RATE over each run
FINAL_RATE=0.00003
FINE_RATE=0.0002         # the run on the labels at SCORE_DEPTH, from the pretrained weights
DECAY=0.1                # weight decay: the first layer is large for this much data
SEED=1
MATCH_GAMES=400          # the program with the new nets against the hand-crafted evaluation
MATCH_TC=10+0.1
# ------------------------------------------------------------------------------

source "$(dirname "${BASH_SOURCE[0]}")/../cmake/steps.sh"
cd "$VELKIN_ROOT"

keep=0
[ "${1:-}" = --keep ] && keep=1
made() { [ $keep = 1 ] && [ -s "$1" ]; }

ensure_packages "${BUILD_PACKAGES[@]}" libqt6core6 stockfish python3-numpy python3-scipy libopenblas0-pthread
build_native velkin velkin-tool

work=${VELKIN_NET_WORK:-$VELKIN_ROOT/build/nets}
cutechess=$VELKIN_ROOT/../shared/tools/cutechess-cli
tables=$VELKIN_ROOT/../shared/testdata/syzygy
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
jobs=$(nproc)
started=$SECONDS

step() { log "[$(( (SECONDS - started) / 60 )) min] $*"; }

# The engines of the games and the tools of the scoring run from a folder of
# their own without any weights file: everything is made by the hand-crafted
# evaluation, whatever is shipped at the time.
mkdir -p "$work/bin" "$work/sets" "$work/root"
cp build/native/velkin build/native/velkin-tool build/native/EndgameBitbases.egb "$work/bin/"
tool=$work/bin/velkin-tool

# run_games OPENINGS.epd GAMES SEED OUT.pgn REPEAT ENGINE-ARGS...: REPEAT 1
# plays each opening with both colours.
run_games() {
    local openings=$1 games=$2 seed=$3 out=$4 repeat=$5
    shift 5
    local colours=()
    [ "$repeat" = 1 ] && colours=(-repeat)
    rm -f "$out"
    "$cutechess" "$@" -each tc=inf option.OwnBook=false \
        -openings file="$openings" format=epd order=sequential "${colours[@]}" -games "$games" \
        -concurrency "$jobs" -srand "$seed" -draw movenumber=40 movecount=8 score=5 \
        -resign movecount=4 score=1500 -recover -pgnout "$out" >"$out.log" 2>&1
}

# play GAMES OPENINGS-SEED OUT.pgn REPEAT ENGINE-ARGS...: games from balanced
# random openings. Two copies of one engine at the same node count would only
# replay the game, so self-play takes a fresh opening every game.
play() {
    local games=$1 seed=$2 out=$3 repeat=$4 openings=$1
    shift 4
    [ "$repeat" = 1 ] && openings=$(( games / 2 ))
    "$tool" openings "$work/openings-$seed.epd" $openings $OPENING_PLIES "$seed" --max-score $OPENING_MAX_CP \
        >/dev/null
    run_games "$work/openings-$seed.epd" "$games" "$seed" "$out" "$repeat" "$@"
}

velkin="cmd=$work/bin/velkin proto=uci"
endgame_nets=(PawnKingEndgame RookEndgame OppositeBishopEndgame BishopEndgame QueenEndgame KnightEndgame
              BishopKnightEndgame RookBishopEndgame RookKnightEndgame QueenRookEndgame GeneralQueenEndgame
              GeneralEndgame)
games=()
for round in $(seq 1 $GAME_ROUNDS); do
    seed=$(( SEED + 10 * (round - 1) ))
    if ! made "$work/games-self-$round.pgn"; then
        step "round $round self-play: $SELF_GAMES games at $NODES nodes"
        play $SELF_GAMES $seed "$work/games-self-$round.pgn" 0 -engine $velkin name=Velkin nodes=$NODES \
            -engine $velkin name=Velkin2 nodes=$NODES
    fi
    if ! made "$work/games-stockfish-$round.pgn"; then
        step "round $round against stockfish: $STOCKFISH_GAMES games"
        play $STOCKFISH_GAMES $(( seed + 1 )) "$work/games-stockfish-$round.pgn" 1 \
            -engine $velkin name=Velkin nodes=$NODES -engine cmd="$stockfish" proto=uci name=Stockfish nodes=$STOCKFISH_NODES
    fi
    games+=("$work/games-self-$round.pgn" "$work/games-stockfish-$round.pgn")
done
if ! made "$work/games-holdout.pgn"; then
    step "held-out self-play: $HOLDOUT_GAMES games"
    play $HOLDOUT_GAMES $(( SEED + 2 )) "$work/games-holdout.pgn" 0 -engine $velkin name=Velkin nodes=$NODES \
        -engine $velkin name=Velkin2 nodes=$NODES
fi

# The games reach each endgame net's material only some hundreds of times,
# which leaves a few tens of thousands of positions for nets with over a
# hundred thousand weights. Games played on from the first position of each
# game that an endgame net takes multiply them; two node counts make the two
# games of a start part ways.
starts=$work/endgame-starts.epd
if ! made "$starts"; then
    step "endgame starts from the training games"
    for net in "${endgame_nets[@]}"; do
        "$tool" filter-epd $net "$work/starts-$net.epd" "${games[@]}" >/dev/null
        sed 's/;.*//' "$work/starts-$net.epd" | cut -d' ' -f1-4
    done | sort -u >"$starts"
fi
endgame_games=()
endgame_game_count=$(( 2 * $(wc -l <"$starts") ))  # each start with both colours
for pair in $ENDGAME_NODE_PAIRS; do
    out=$work/games-endgame-${pair/:/-}.pgn
    if ! made "$out"; then
        step "endgame games at ${pair/:/ and } nodes: $endgame_game_count games"
        run_games "$starts" $endgame_game_count $(( SEED + 5 )) "$out" 1 \
            -engine $velkin name=Velkin nodes=${pair%:*} -engine $velkin name=Velkin2 nodes=${pair#*:}
    fi
    endgame_games+=("$out")
done

# Every position is made quiet before it is labelled: the evaluation only
# ever scores quiet positions (the quiescence search resolves the rest), and
# nets trained on positions in the middle of an exchange learn to guess
# tactics instead.
# label_games OUT.epd SEED DEPTH RANDOM-PERCENT RESULT-WEIGHT PGN...
label_games() {
    local out=$1 seed=$2 depth=$3 random=$4 weight=$5
    shift 5
    "$tool" make-set "$out" "$@" --depth $depth --threads "$jobs" --picks $PICKS --random $random \
        --weight $weight --quiet --syzygy "$tables" --seed "$seed" 2>"$out.log" | tail -1
}
score_games() {  # score_games OUT.epd SEED PGN...: the labels at SCORE_DEPTH
    local out=$1 seed=$2
    shift 2
    label_games "$out" "$seed" $SCORE_DEPTH $RANDOM_PERCENT $RESULT_WEIGHT "$@"
}
# pretrain_games OUT.epd SEED PGN...: the cheap labels, without the game result
pretrain_games() {
    local out=$1 seed=$2
    shift 2
    label_games "$out" "$seed" $PRETRAIN_DEPTH $PRETRAIN_RANDOM 0 "$@"
}

parts=()
for round in $(seq 1 $GAME_ROUNDS); do
    for pass in $(seq 1 $PASSES); do
        out=$work/sets/round$round-pass$pass.epd
        if ! made "$out"; then
            step "round $round: scoring pass $pass of $PASSES at depth $SCORE_DEPTH"
            score_games "$out" $(( SEED * 1000 + 10 * round + pass )) "${games[@]:$(( 2 * (round - 1) )):2}"
        fi
        parts+=("$out")
    done
done
# An endgame game is short and mostly one material, so its positions are
# nearly all taken in one pass.
out=$work/sets/endgame.epd
if ! made "$out"; then
    step "endgame games: scoring at depth $SCORE_DEPTH"
    score_games "$out" $(( SEED * 1000 + 900 )) "${endgame_games[@]}"
fi
parts+=("$out")
cat "${parts[@]}" >"$work/sets/train.epd"
if ! made "$work/sets/holdout.epd"; then
    step "held-out set"
    score_games "$work/sets/holdout.epd" $(( SEED * 100 + 99 )) "$work/games-holdout.pgn"
fi

# A million positions at SCORE_DEPTH are few for the general net's 450,000
# first-layer weights: trained on them alone it lost every match, by 60 to 150
# Elo. Each net therefore first learns from several times as many positions
# at a cheap depth, without the game result, and only then goes on from those
# weights on the labels at SCORE_DEPTH.
pretrain_parts=()
for round in $(seq 1 $GAME_ROUNDS); do
    for pass in $(seq 1 $PRETRAIN_PASSES); do
        out=$work/sets/pretrain-round$round-pass$pass.epd
        if ! made "$out"; then
            step "round $round: pretraining pass $pass of $PRETRAIN_PASSES at depth $PRETRAIN_DEPTH"
            pretrain_games "$out" $(( SEED * 1000 + 500 + 10 * round + pass )) "${games[@]:$(( 2 * (round - 1) )):2}"
        fi
        pretrain_parts+=("$out")
    done
done
for pass in $(seq 1 $ENDGAME_PRETRAIN_PASSES); do
    out=$work/sets/pretrain-endgame-pass$pass.epd
    if ! made "$out"; then
        step "endgame games: pretraining pass $pass of $ENDGAME_PRETRAIN_PASSES at depth $PRETRAIN_DEPTH"
        pretrain_games "$out" $(( SEED * 1000 + 950 + pass )) "${endgame_games[@]}"
    fi
    pretrain_parts+=("$out")
done
cat "${pretrain_parts[@]}" >"$work/sets/pretrain.epd"

# train_all ROOT SCRIPT GENERAL-EPOCHS ENDGAME-EPOCHS RATE: one run of every
# net on ROOT's export.
train_all() {
    local dir=$1/Training/NN script=$2 epochs=$3 endgame_epochs=$4 rate=$5
    cp training/trainer/*.py "$dir/"
    step "training General for $epochs epochs ($script)"
    (cd "$dir" && python3 $script General --epochs $epochs --batch $BATCH --rate $rate \
        --final-rate $FINAL_RATE --decay $DECAY --seed $SEED)
    for net in "${endgame_nets[@]}"; do
        step "training $net for $endgame_epochs epochs ($script)"
        (cd "$dir" && python3 $script "$net" --epochs $endgame_epochs --batch $ENDGAME_BATCH --rate $rate \
            --final-rate $FINAL_RATE --decay $DECAY --seed $SEED | tail -1)
    done
}

pre=$work/pretrain/Training/NN
step "pretraining export: $(wc -l <"$work/sets/pretrain.epd") positions"
rm -rf "$work/pretrain"
mkdir -p "$work/pretrain"
"$tool" export-training "$work/pretrain" "$work/sets/pretrain.epd" General "${endgame_nets[@]}" | tail -13
train_all "$work/pretrain" trainNet.py $PRETRAIN_EPOCHS $PRETRAIN_EPOCHS $RATE
rm -f "$pre"/*.dat  # gigabytes that only this step reads

nn=$work/root/Training/NN
step "training export: $(wc -l <"$work/sets/train.epd") positions"
rm -f "$nn"/*Weights.txt
"$tool" export-training "$work/root" "$work/sets/train.epd" General "${endgame_nets[@]}" | tail -13
cp "$pre"/*Weights.txt "$nn/"
train_all "$work/root" reTrainNet.py $EPOCHS $ENDGAME_EPOCHS $FINE_RATE
# Save Binary takes the trained text weights over the nets in force beside the
# tool; its copy here has no weights file, so the file holds the trained nets
# alone.
"$tool" save-binary "$work/root" "$work/NeuralNets.nwt"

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
