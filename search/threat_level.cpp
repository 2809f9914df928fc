// Threat levels of quiet moves, one rule set per moving piece.
#include "search/threat_level.h"

#include "chess/board_tables.h"
#include "search/exchange.h"

namespace {

// File A is bit 0 of each byte of the bitboard; file H is bit 7.
constexpr Bitboard FileA = 0x0101010101010101ULL;
constexpr Bitboard FileH = FileA << 7;

// White pawns advance toward lower bit numbers, as stepForward shows; each file mask keeps a
// diagonal shift from wrapping onto the opposite edge.
Bitboard pawnAttackSet(Bitboard pawns, Color c) {
    return c == White ? ((pawns & ~FileA) >> 9) | ((pawns & ~FileH) >> 7)
                      : ((pawns & ~FileA) << 7) | ((pawns & ~FileH) << 9);
}

Bitboard stepForward(Bitboard b, Color c) { return c == White ? b >> 8 : b << 8; }
Bitboard stepBack(Bitboard b, Color c) { return c == White ? b << 8 : b >> 8; }

// The side's pawns on its seventh rank whose promotion square is empty.
Bitboard pawnsAboutToPromote(const Position& pos, Color c) {
    Bitboard pawns = pos.piecesOf(c, Pawn) & relativeRankMask[c][7];
    return pawns & stepBack(~pos.occupied, c);
}

// Whether the side's material reaches at least MaterialPieceUnit.
bool hasPieces(const Position& pos, Color c) { return pos.material[c] >= MaterialPieceUnit; }

// 0 gives NoThreat, 1 gives Threat, 2 or more gives StrongThreat.
int levelByCount(int n) { return n >= 2 ? StrongThreat : n == 1 ? Threat : NoThreat; }

// The rules are tried in order and the first that fires decides: king, rook or queen attacked (two
// of them strong), bishops won, a discovered attack on the enemy queen, an attacked piece in
// blockers[them], then control of an enemy promotion square.
int knightThreatLevel(const Position& pos, Color us, int from, int to) {
    Color them = ~us;
    Bitboard enemy = pos.colors[them];
    Bitboard attacked = knightAttacks[to] & enemy;
    Bitboard big = attacked & (pos.pieces[King] | pos.pieces[Rook] | pos.pieces[Queen]);
    if (big) return moreThanOne(big) ? StrongThreat : Threat;
    if (int level = levelByCount(countWinningMoves(pos, attacked & pos.pieces[Bishop], from))) return level;
    Bitboard ownSlidersButQueens = pos.pieces[Bishop] | pos.pieces[Rook];
    if (discoveredAttackTargets(pos, from, to, us, enemy & pos.pieces[Queen], ownSlidersButQueens)) return Threat;
    if (attacked & pos.blockers[them]) return Threat;
    if (stepForward(pawnsAboutToPromote(pos, them), them) & knightAttacks[to]) return Threat;
    return NoThreat;
}

// A push to relative rank 7 is strong and one to rank 6 a threat; otherwise the level comes from
// the enemy non-pawn pieces the pawn attacks from `to`.
int pawnThreatLevel(const Position& pos, Move move, const MoveInfo& info, Color us, int from, int to) {
    Color them = ~us;
    if (info.pawnPushRank == 7) return StrongThreat;
    if (info.pawnPushRank == 6) return Threat;
    if (!hasPieces(pos, them)) return NoThreat;
    // A pawn of ours on `to` attacks the squares from which an enemy pawn would attack `to`.
    int n = popCount(pawnAttackers[them][to] & pos.colors[them] & ~pos.pieces[Pawn]);
    if (n == 0) return NoThreat;
    int level = n >= 2 ? StrongThreat : Threat;
    // An unsafe push keeps its level only if leaving `from` discovers an attack by our bishops or
    // rooks on an enemy queen or rook.
    if (seeAtLeast(pos, move, -17)) return level;
    Bitboard ownSlidersButQueens = pos.pieces[Bishop] | pos.pieces[Rook];
    Bitboard heavy = pos.colors[them] & (pos.pieces[Queen] | pos.pieces[Rook]);
    return discoveredAttackTargets(pos, from, to, us, heavy, ownSlidersButQueens) ? level : NoThreat;
}

}  // namespace

// Own queens are dropped from occupancy, so the bishop reaches through them; fresh holds only the
// squares the move newly attacks.
int bishopThreatLevel(const Position& pos, Color side, int from, int to) {
    Color them = ~side;
    Bitboard enemy = pos.colors[them];
    Bitboard occupancy = pos.occupied & ~pos.piecesOf(side, Queen);
    Bitboard reach = bishopAttacks(to, occupancy);
    Bitboard fresh = reach & ~bishopAttacks(from, occupancy);
    Bitboard big = enemy & (pos.pieces[King] | pos.pieces[Rook] | pos.pieces[Queen]);
    Bitboard hit = reach & big;
    if (moreThanOne(hit)) return StrongThreat;
    if (hit & fresh) {
        // A single newly attacked big piece with another big piece behind it on the same line
        // scores as strong.
        Bitboard behind = bishopAttacks(to, occupancy & ~hit) & big & ~hit;
        return behind ? StrongThreat : Threat;
    }
    if (int level = levelByCount(countWinningMoves(pos, fresh & enemy & pos.pieces[Knight], from))) return level;
    if (fresh & enemy & pos.blockers[them]) return Threat;
    Bitboard ownSlidersButQueens = pos.pieces[Bishop] | pos.pieces[Rook];
    if (discoveredAttackTargets(pos, from, to, side, enemy & pos.pieces[Queen], ownSlidersButQueens)) return Threat;
    if (stepForward(pawnsAboutToPromote(pos, them), them) & fresh) return Threat;
    return NoThreat;
}

// Own rooks and queens are dropped from occupancy; safeFresh holds newly attacked squares that no
// enemy pawn covers. Example: one winning move on a knight while the rook also reaches the enemy
// king gives StrongThreat before the hit test runs.
int rookThreatLevel(const Position& pos, Color side, int from, int to) {
    Color them = ~side;
    Bitboard enemy = pos.colors[them];
    Bitboard occupancy = pos.occupied & ~(pos.colors[side] & (pos.pieces[Queen] | pos.pieces[Rook]));
    Bitboard reach = rookAttacks(to, occupancy);
    Bitboard safeFresh = reach & ~pawnAttackSet(pos.piecesOf(them, Pawn), them) & ~rookAttacks(from, occupancy);
    Bitboard royal = enemy & (pos.pieces[Queen] | pos.pieces[King]);
    Bitboard hit = reach & royal;
    if (popCount(hit) >= 2) return StrongThreat;
    int n = countWinningMoves(pos, safeFresh & enemy & (pos.pieces[Bishop] | pos.pieces[Knight]), from);
    if (n >= 2) return StrongThreat;
    if (n == 1 && (reach & squareBit(pos.kingSquare[them]))) return StrongThreat;
    if (hit) {
        // The x-ray here uses full occupancy, unlike the reach above.
        Bitboard behind = rookAttacks(to, pos.occupied & ~hit) & royal & ~hit;
        return behind ? StrongThreat : Threat;
    }
    if (n == 1) return Threat;
    if (pawnAttacksPromotionSquare(pos, to)) return Threat;
    Bitboard runners = pawnsAboutToPromote(pos, them);
    if (stepForward(runners, them) & safeFresh) return Threat;
    // A pawn about to promote that stands on the rook's file and on a safe fresh square is
    // attacked by the rook.
    if (runners & fileMasks[fileOf(to)] & safeFresh) return Threat;
    return NoThreat;
}

// Both `from` and `to` are emptied, so fromReach and toReach compare the queen's lines before and
// after the move.
int queenThreatLevel(const Position& pos, Color side, int from, int to) {
    Color them = ~side;
    Bitboard enemy = pos.colors[them];
    Bitboard occupancy = pos.occupied & ~squareBit(from) & ~squareBit(to);
    Bitboard fromReach = queenAttacks(from, occupancy);
    Bitboard toReach = queenAttacks(to, occupancy);
    int enemyKing = pos.kingSquare[them];

    Bitboard targets = toReach & enemy & ~(pos.pieces[King] | pos.pieces[Queen]) & ~fromReach &
                       ~pawnAttackSet(pos.piecesOf(them, Pawn), them);
    // Enemy pawns count as targets only inside the enemy king's zone.
    targets &= ~pos.pieces[Pawn] | kingZone[enemyKing];
    if (int level = levelByCount(countWinningMoves(pos, targets, from))) return level;

    // A queen arriving on relative rank 8 with an own pawn attacking that square scores as a
    // threat.
    if ((squareBit(to) & relativeRankMask[side][8]) && (pawnAttackers[side][to] & pos.piecesOf(side, Pawn)))
        return Threat;
    if (stepForward(pawnsAboutToPromote(pos, them), them) & ~fromReach & toReach) return Threat;

    // A lone enemy piece between the queen and the enemy king is pinned (or will be).
    Bitboard between = betweenSquares[to][enemyKing];
    if (!between) return NoThreat;
    Bitboard inBetween = between & occupancy & ~(pos.colors[side] & (pos.pieces[Rook] | pos.pieces[Bishop]));
    if (!inBetween || moreThanOne(inBetween)) return NoThreat;
    return (inBetween & enemy & ~pos.pieces[Pawn]) ? Threat : NoThreat;
}

// On the two far ranks, newly covering the square ahead of an own pawn is strong; in a pawns-only
// ending, newly attacking an enemy pawn no enemy pawn defends is a threat.
int kingThreatLevel(const Position& pos, Color side, int from, int to) {
    Color them = ~side;
    Bitboard enemy = pos.colors[them];
    Bitboard fresh = kingAttacks[to] & ~kingAttacks[from];
    Bitboard backRanks = relativeRankMask[side][7] | relativeRankMask[side][8];
    if ((squareBit(to) & backRanks) && (fresh & stepForward(pos.piecesOf(side, Pawn), side))) return StrongThreat;
    if (!hasPieces(pos, White) && !hasPieces(pos, Black)) {
        Bitboard enemyPawns = pos.piecesOf(them, Pawn);
        if (fresh & enemyPawns & ~pawnAttackSet(enemyPawns, them)) return Threat;
    }
    if (int level = levelByCount(countWinningMoves(pos, fresh & enemy & ~pos.pieces[Pawn], from))) return level;
    int files = fileOf(to) - fileOf(from);
    // A king move of two or more files is a castling move and counts as a threat.
    if (files >= 2 || files <= -2) return Threat;
    return NoThreat;
}

// Pawn moves and good checks skip this gate; kings are scored without the exchange test, and any
// other piece that fails it gets ThreatLosesMaterial.
int moveThreatLevel(const Position& pos, Move move, const MoveInfo& info) {
    int from = moveFrom(move), to = moveTo(move);
    Color us = pos.us();
    PieceType type = pieceTypeOf(pos.board[from]);
    if (!info.goodCheck && type != Pawn) {
        if (type == King) return kingThreatLevel(pos, us, from, to);
        if (!seeAtLeast(pos, move, -17)) return ThreatLosesMaterial;
    }
    switch (type) {
    case Pawn: return pawnThreatLevel(pos, move, info, us, from, to);
    case Knight: return knightThreatLevel(pos, us, from, to);
    case Bishop: return bishopThreatLevel(pos, us, from, to);
    case Rook: return rookThreatLevel(pos, us, from, to);
    case Queen: return queenThreatLevel(pos, us, from, to);
    case King: return kingThreatLevel(pos, us, from, to);
    default: return NoThreat;
    }
}
