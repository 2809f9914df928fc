// Principal variations played onto a position.
#include "gui/play_pv.h"

#include <algorithm>

#include "chess/attacks.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "engine/engine_threads.h"
#include "engine/new_game.h"
#include "gui/board_view.h"
#include "gui/side_panel.h"

namespace {

bool isGenerated(const MoveList& list, Move move) {
    // A linear search of the generated moves.
    return std::find(list.moves, list.moves + list.count, move) != list.moves + list.count;
}

}  // namespace

void playPv(const PvMoves& pv, Position& position, GameRecord* record) {
    // Clamped so a corrupt length never reads past the stored moves.
    uint32_t length = std::min<uint32_t>(pv.length, MaxPvMoves);
    for (uint32_t i = 0; i < length; i++) {
        Move move = pv.moves[i];
        // A null move, or one with the 0x8000 bit, ends the line. A move that is not generated or
        // leaves the king attacked is skipped, and the next one is tried on the unchanged
        // position.
        if (move == NullMove || (move & 0x8000)) return;
        MoveList list;
        // Every promotion piece, so that an under-promotion of the line is found.
        generatePseudoLegalMoves(position, list, AllPromotions);
        if (!isGenerated(list, move) || leavesKingInCheck(position, move)) continue;
        if (record) appendMoveToRecord(*record, move, position);
        makeMove(position, move);
    }
}

void playPvCommand() {
    // The search is stopped first so its lines do not change during the copy. The list is refilled
    // because several plies may have been added.
    stopSearch(engine, StopAbort);
    SearchThread* main = mainSearchThread(engine);
    if (!main) return;
    playPv(main->pvLines[0].pv, currentPosition, &currentGame);
    redrawBoard();
    fillMoveList(currentGame);
    updateMoveInfo(currentPosition, true);
}
