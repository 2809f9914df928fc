// The move classifier of the main search.
#include "search/classify_move.h"

#include "search/exchange.h"

namespace {

constexpr int SoundExchange = -17;

// Relative rank (1 to 8) of a square for a colour.
int relativeRank(Color c, int square) { return c == White ? 8 - rowOf(square) : rowOf(square) + 1; }

bool enemyPawnAhead(const Position& pos, Color mover, int square) {
    return passedPawnMask[mover][square] & pos.colors[~mover] & pos.pieces[Pawn];
}

}  // namespace

MoveInfo& classifyMove(MoveInfo& out, Move move, const Position& pos, Color mover, const CheckSquares& checkSquares,
                       bool forceGoodCheck, bool skipThreatTest) {
    int from = moveFrom(move), to = moveTo(move);
    out.checkers = computeMoveCheckers(pos, move, checkSquares);
    out.to = to;
    out.moved = pos.board[from];
    out.captured = pos.board[to];
    out.movedType = pieceTypeOf(PieceCode(out.moved));
    out.capturedType = pieceTypeOf(PieceCode(out.captured));

    bool pawn = out.movedType == Pawn;
    int rank = pawn ? relativeRank(mover, to) : 0;
    out.promotion = pawn && rank == 8;
    bool takesEnemy = out.captured != EmptySquare && colorOf(PieceCode(out.captured)) != mover;
    bool enPassant = pawn && to == pos.enPassant;
    out.tactical = takesEnemy || enPassant || out.promotion;

    out.pawnPushRank = 0;
    if (pawn && rank == 7)
        out.pawnPushRank = 7;
    else if (pawn && rank == 6 && !enemyPawnAhead(pos, mover, to) && seeAtLeast(pos, move, SoundExchange))
        out.pawnPushRank = 6;

    out.givesCheck = out.checkers != 0;
    if (!out.givesCheck)
        out.goodCheck = 0;
    else if (forceGoodCheck)
        out.goodCheck = 1;
    else if (out.checkers == squareBit(to))
        out.goodCheck = seeAtLeast(pos, move, SoundExchange);
    else
        out.goodCheck = 1;  // discovered or double check

    out.escapesThreat = !skipThreatTest && out.movedType != Pawn && out.movedType != King ? EscapeUntested : 0;
    return out;
}

bool movedPieceThreatened(MoveInfo& info, const Position& before, Move move) {
    if (info.escapesThreat == EscapeUntested) info.escapesThreat = isPieceEnPrise(before, move);
    return info.escapesThreat != 0;
}
