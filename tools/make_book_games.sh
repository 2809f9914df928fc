#!/bin/bash
# Plays the games our opening book is built from: Debian's stockfish against
# ethereal-chess through cutechess-cli, from the standard start position with
# a varied first move and reply (an opening file written here, weighted
# roughly as the moves are played among strong players), every opening with
# both colours. The games are not kept in the repository.
#
# Usage: tools/make_book_games.sh OUT.pgn
# Environment: BOOK_GAMES (2000), BOOK_CONCURRENCY (3), BOOK_MOVETIME (0.03 s)
#
# A fixed time per move gives sound opening moves and, through the timing
# noise, different games from the same opening; resign and draw adjudication
# cut decided and dead games short, so that 2,000 games fit in under an hour.
# The time margin is wide because on a busy machine a late answer is the load's
# doing, and a game lost on time would count a sound line as lost.
set -euo pipefail

out=${1:?usage: make_book_games.sh OUT.pgn}
games=${BOOK_GAMES:-2000}
concurrency=${BOOK_CONCURRENCY:-3}
movetime=${BOOK_MOVETIME:-0.03}
here=$(cd "$(dirname "$0")" && pwd)
cutechess=${CUTECHESS:-$here/../../shared/tools/cutechess-cli}
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
ethereal=$(command -v ethereal-chess || echo /usr/games/ethereal-chess)
for program in "$cutechess" "$stockfish" "$ethereal"; do
    [ -x "$program" ] || { echo "missing $program (apt-get install -y stockfish ethereal-chess libqt6core6)" >&2; exit 1; }
done

# "WEIGHT MOVES": each opening repeated WEIGHT times per hundred rounds.
openings_table() {
    cat <<'EOF'
12 e4 e5
10 e4 c5
5 e4 e6
5 e4 c6
2 e4 d6
2 e4 Nf6
2 e4 d5
1 e4 g6
1 e4 Nc6
12 d4 d5
14 d4 Nf6
2 d4 e6
1 d4 f5
1 d4 d6
1 d4 g6
1 d4 c5
3 c4 e5
4 c4 Nf6
2 c4 c5
2 c4 e6
1 c4 c6
4 Nf3 d5
4 Nf3 Nf6
1 Nf3 c5
1 Nf3 g6
1 g3 d5
1 g3 Nf6
1 b3 e5
1 f4 d5
1 Nc3 d5
EOF
}

openings=$(mktemp --suffix=.pgn)
trap 'rm -f "$openings"' EXIT
openings_table | while read -r weight white black; do
    for _ in $(seq "$weight"); do
        printf '[Event "opening"]\n\n1. %s %s *\n\n' "$white" "$black"
    done
done >"$openings"

"$cutechess" \
    -engine cmd="$stockfish" name=Stockfish proto=uci option.Hash=16 option.Threads=1 \
    -engine cmd="$ethereal" name=Ethereal proto=uci option.Hash=16 option.Threads=1 \
    -each st="$movetime" timemargin=3000 \
    -openings file="$openings" format=pgn order=sequential \
    -repeat -games 2 -rounds $((games / 2)) -concurrency "$concurrency" \
    -resign movecount=3 score=400 twosided=true \
    -draw movenumber=30 movecount=6 score=15 \
    -maxmoves 100 -recover \
    -pgnout "$out" min
