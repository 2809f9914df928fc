// Pruning the loser's book moves after a decisive game.
#include "book/book_learning.h"

#include <algorithm>

#include "book/book_probe.h"
#include "chess/game_record.h"
#include "chess/make_move.h"

namespace {

// Learning looks no further back than this many plies from the game's start.
constexpr int LearningPlyLimit = 60;

}  // namespace

bool learnBook() {
    if (!openingBook) return false;
    if (gameResult != WhiteWins && gameResult != BlackWins) return false;
    int winner = gameResult == WhiteWins ? White : Black;
    int n = std::min(int(currentPosition.ply) - 1, LearningPlyLimit);
    for (; n >= 1; n--) {
        Position reached;
        replayRecordToPly(currentGame, reached, n);
        if (reached.sideToMove == winner) {
            removeBookKey(*openingBook, bookKeyOf(reached), true);
            continue;
        }
        Move move;
        int16_t value;
        if (probeBook(*openingBook, reached, &move, &value, 1) > 0) return true;
    }
    return false;
}
