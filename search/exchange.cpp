// Static exchange evaluation and the single-square questions around it.
#include "search/exchange.h"

#include "chess/attacks.h"

namespace {

constexpr int PawnValue = 96;
constexpr int QueenValue = 1028;

// The least valuable piece type among the given pieces.
PieceType leastValuable(const Position& pos, Bitboard pieces) {
    // Types are tried from Pawn up to the one before King; when none of them is among the pieces,
    // King is the answer.
    for (int t = Pawn; t < King; t++)
        if (pieces & pos.pieces[t]) return PieceType(t);
    return King;
}

// A colour's pinned pieces may not join the exchange while every enemy pinner is still there.
Bitboard permittedAttackers(const Position& pos, Bitboard attackers, Color side, Bitboard occupancy) {
    Bitboard mine = attackers & pos.colors[side];
    Bitboard enemyPinners = pos.pinners[~side];
    // A colour's blockers are left out only while every enemy pinner is still on the occupancy;
    // once the exchange has taken one off, they may join.
    if ((enemyPinners & occupancy) == enemyPinners) mine &= ~pos.blockers[side];
    return mine;
}

}  // namespace

Bitboard attackersOfSquare(const Position& pos, int square, Bitboard occupancy) {
    // Pawn attackers of each colour come from that colour's table; slider attacks use the given
    // occupancy, so pieces taken off it let the sliders behind them through.
    return (pawnAttackers[White][square] & pos.colors[White] & pos.pieces[Pawn]) |
           (pawnAttackers[Black][square] & pos.colors[Black] & pos.pieces[Pawn]) |
           (knightAttacks[square] & pos.pieces[Knight]) | (kingAttacks[square] & pos.pieces[King]) |
           (bishopAttacks(square, occupancy) & (pos.pieces[Bishop] | pos.pieces[Queen])) |
           (rookAttacks(square, occupancy) & (pos.pieces[Rook] | pos.pieces[Queen]));
}

bool seeAtLeast(const Position& pos, Move move, int threshold) {
    int from = moveFrom(move), to = moveTo(move);
    Color us = pos.us();
    PieceCode mover = pos.board[from];
    PieceType moverType = pieceTypeOf(mover);
    // Castling (the king onto its own rook) wins and loses nothing.
    if (moverType == King && pos.board[to] == makePieceCode(us, Rook)) return threshold <= 0;

    Bitboard toBit = squareBit(to);
    Bitboard occupancy = pos.occupied & ~squareBit(from);
    // balance is the result for the side to move if the exchange stopped now, less the threshold;
    // next is the value of the piece now standing on the target square, which the opponent may
    // take.
    int balance = valueOn(pos, to) - threshold;
    int next = mover == EmptySquare ? 0 : pieceValue[moverType];
    if (moverType == Pawn) {
        if (to == pos.enPassant) {
            balance += PawnValue;
            // En passant wins a pawn that is not on the target square, and that pawn's square, one
            // row behind the target, is vacated as well.
            occupancy &= ~squareBit(us == White ? to + 8 : to - 8);
        } else if (toBit & promotionRows) {
            balance += PromotionGain;
            next = QueenValue;
        }
    }
    // Even if the mover is never taken, the threshold is missed; if losing the mover still leaves
    // the balance at zero or above, no recapture can spoil it: a pawn taking a queen at threshold
    // 0 gives 1028 - 96 >= 0 and passes at once.
    if (balance < 0) return false;
    if (balance - next >= 0) return true;

    const Bitboard diagonalSliders = pos.pieces[Bishop] | pos.pieces[Queen];
    const Bitboard lineSliders = pos.pieces[Rook] | pos.pieces[Queen];
    // Masking with the occupancy drops the mover from the attackers.
    Bitboard attackers = attackersOfSquare(pos, to, occupancy) & occupancy;
    Color side = ~us;
    for (;;) {
        Bitboard mine = permittedAttackers(pos, attackers, side, occupancy);
        if (!mine) break;
        PieceType type = leastValuable(pos, mine);
        // A king cannot capture onto a square that the other side still attacks.
        if (type == King && (attackers & pos.colors[~side])) break;
        int square = lowestSquare(mine & pos.pieces[type]);
        occupancy &= ~squareBit(square);
        // Taking the attacker off may uncover a slider behind it on the same diagonal or line; the
        // rays are recomputed, and masking with the occupancy drops every piece already used.
        if (bishopRays[to] & squareBit(square))
            attackers |= bishopAttacks(to, occupancy) & diagonalSliders;
        else if (rookRays[to] & squareBit(square))
            attackers |= rookAttacks(to, occupancy) & lineSliders;
        attackers &= occupancy;

        // The capture wins the piece that stood on the square, and the capturer's own piece now
        // stands there for the other side to take.
        int gain = next;
        next = pieceValue[type];
        if (type == Pawn && (toBit & promotionRows)) {
            gain += PromotionGain;
            next = QueenValue;
        }
        balance += side == us ? gain : -gain;
        side = ~side;
        // After each capture the side to reply checks for an early end: when that is us and even
        // retaking next would leave the balance negative, fail; when that is the opponent and
        // losing next would still leave it at zero or above, pass.
        if (side == us && balance + next < 0) return false;
        if (side != us && balance - next >= 0) return true;
    }
    // The exchange ended because the side to capture had no permitted attacker or only a king
    // facing defended ground.
    return balance >= 0;
}

bool isPieceEnPrise(const Position& pos, Move move) {
    int square = moveFrom(move);
    Color us = pos.us(), them = ~us;
    int value = valueOn(pos, square);
    // Attacks are found with the full occupancy, the piece still on its from-square.
    Bitboard enemies = attackersOfSquare(pos, square, pos.occupied) & pos.colors[them];
    if (!enemies) return false;
    // A pinned enemy piece may still take the piece that pins it.
    if (!(pos.pinners[us] & squareBit(square))) enemies &= ~pos.blockers[them];
    if (!enemies) return false;
    // A cheaper attacker threatens the piece whether it is defended or not: any value above 96
    // against a pawn, above 344 against a knight or bishop, above 532 against a rook.
    if (value > 96 && (enemies & pos.pieces[Pawn])) return true;
    if (value > 344 && (enemies & (pos.pieces[Knight] | pos.pieces[Bishop]))) return true;
    if (value > 532 && (enemies & pos.pieces[Rook])) return true;
    // Otherwise the piece counts as threatened only when no piece of the side to move defends it.
    return !(attackersOfSquare(pos, square, pos.occupied) & pos.colors[us]);
}

bool captureMayRaiseAlpha(const Position& pos, int from, int to, int standPat, int alpha, int victimValue) {
    int bonus = 0;
    PieceCode mover = pos.board[from];
    if (mover != EmptySquare && pieceTypeOf(mover) == Pawn) {
        Color c = colorOf(mover);
        // A pawn reaching its last relative rank adds PromotionGain, and one reaching the seventh
        // adds 100.
        if (squareBit(to) & relativeRankMask[c][8])
            bonus = PromotionGain;
        else if (squareBit(to) & relativeRankMask[c][7])
            bonus = 100;
    }
    // The margin is 180 for a queen victim, 40 for any victim above a pawn and 0 for a pawn: with
    // standPat 0 and alpha 200, taking a pawn gives 96 < 200 and the answer is false.
    int margin = victimValue == QueenValue ? 180 : victimValue > PawnValue ? 40 : 0;
    return standPat + victimValue + margin + bonus >= alpha;
}

bool pawnAttacksPromotionSquare(const Position& pos, int square) {
    Color us = pos.us();
    return (squareBit(square) & relativeRankMask[us][8]) &&
           (pawnAttackers[us][square] & pos.pieces[Pawn] & pos.colors[us]);
}

Bitboard discoveredAttackTargets(const Position& pos, int from, int to, Color side, Bitboard targetMask,
                                 Bitboard sliderMask) {
    // The from-square is vacated and the to-square filled, so a piece moving along the slider's
    // line still blocks it.
    Bitboard occupancy = (pos.occupied & ~squareBit(from)) | squareBit(to);
    Bitboard victims = pos.colors[~side] & ~pos.pieces[Pawn] & targetMask;
    Bitboard own = pos.colors[side] & sliderMask;
    Bitboard sliders = (own & (pos.pieces[Rook] | pos.pieces[Queen]) & rookRays[from]) |
                       (own & (pos.pieces[Bishop] | pos.pieces[Queen]) & bishopRays[from]);
    Bitboard targets = 0;
    while (sliders) {
        int s = popLowest(sliders);
        // A slider with a piece between it and from does not see through from.
        if (betweenSquares[s][from] & occupancy) continue;
        Bitboard beyond = squaresBeyond[s][from] & occupancy;
        if (!beyond) continue;
        // The squares beyond lie on the side of from away from the slider, so the nearest of them
        // is the highest when the slider's index is larger and the lowest otherwise.
        int first = s > from ? highestSquare(beyond) : lowestSquare(beyond);
        targets |= victims & squareBit(first);
    }
    return targets;
}

int countWinningMoves(const Position& pos, Bitboard targets, int from) {
    int count = 0;
    while (targets) {
        int t = popLowest(targets);
        // Each target is judged with the position unchanged and counts once when its exchange wins
        // at least 200.
        if (seeAtLeast(pos, encodeMove(from, t), 200)) count++;
    }
    return count;
}
