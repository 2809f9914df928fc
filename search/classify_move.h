// What the main search learns about a move before playing it (see MoveInfo).
// classifyMove is inline: the search asks it about every move it looks at.
#pragma once

#include "chess/attacks.h"
#include "search/exchange.h"
#include "search/move_info.h"

// checkSquares: the squares from which the mover's pieces would check the enemy
// king. forceGoodCheck counts every check as good; skipThreatTest leaves
// escapesThreat clear without testing. Otherwise the test waits for
// movedPieceThreatened.
inline MoveInfo& classifyMove(MoveInfo& out, Move move, const Position& pos, Color mover,
                              const CheckSquares& checkSquares, bool forceGoodCheck, bool skipThreatTest) {
    constexpr int SoundExchange = -17;
    int from = moveFrom(move), to = moveTo(move);
    out.checkers = computeMoveCheckers(pos, move, checkSquares);
    out.to = to;
    out.moved = pos.board[from];
    out.captured = pos.board[to];
    out.movedType = pieceTypeOf(PieceCode(out.moved));
    out.capturedType = pieceTypeOf(PieceCode(out.captured));

    bool pawn = out.movedType == Pawn;
    int rank = !pawn ? 0 : mover == White ? 8 - rowOf(to) : rowOf(to) + 1;  // relative rank, 1 to 8
    out.promotion = pawn && rank == 8;
    bool takesEnemy = out.captured != EmptySquare && colorOf(PieceCode(out.captured)) != mover;
    bool enPassant = pawn && to == pos.enPassant;
    out.tactical = takesEnemy || enPassant || out.promotion;

    out.pawnPushRank = 0;
    if (pawn && rank == 7)
        out.pawnPushRank = 7;
    else if (pawn && rank == 6 && !(passedPawnMask[mover][to] & pos.colors[~mover] & pos.pieces[Pawn]) &&
             seeAtLeast(pos, move, SoundExchange))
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

// Whether the move takes a piece out of danger (escapesThreat), tested on the
// position before the move at the first question.
bool movedPieceThreatened(MoveInfo& info, const Position& before, Move move);
