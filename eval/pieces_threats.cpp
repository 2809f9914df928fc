// Knight, bishop and rook terms with their king-attack accounting, and the
// threat terms that read the finished attack records.
#include "eval/pieces_threats.h"

#include <algorithm>

#include "chess/board_tables.h"
#include "eval/eval_params.h"
#include "eval/pawn_sets.h"

namespace {

// Only the knight's distance from its own king beyond this many squares is penalised. For example,
// a distance of 5 costs 2 × KnightV[11], and any distance up to 3 costs nothing.
constexpr int KingDistanceFreeSquares = 3;

// Offsets into KingV by piece: knight 0, bishop 1, rook 2.
int pieceSlot(PieceType type) { return type - Knight; }

// Any type other than knight or bishop gets the rook's check squares.
Bitboard checkSquaresFor(const AttackInfo& ai, PieceType type) {
    return type == Knight ? ai.knightCheckSquares : type == Bishop ? ai.bishopCheckSquares : ai.rookCheckSquares;
}

// Zone hits against the enemy king, check squares reached, the attack sets and
// the mobility danger of one piece with attack set A.
void accountPiece(AttackInfo& ai, PieceType type, Bitboard A, PackedScore mobility) {
    int slot = pieceSlot(type);
    if (ai.attacking) {
        int hits = 0;
        int units = 0;
        // The three zone tiers are exclusive: the nearest one the attacks touch decides. In the
        // near zone the KingV-weighted hit count is shifted right by 2, a quarter rounded down for
        // non-negative sums. The far zone counts only for rooks, as one hit.
        if (A & ai.nearZone) {
            units = KingV[22 + slot];
            hits = (popCount(A & ai.nearZone) * KingV[7 + slot] + KingV[3 + slot]) >> 2;
        } else if (A & ai.midZone) {
            units = KingV[26];
            hits = popCount(A & ai.midZone);
        } else if (type == Rook && (A & ai.farZone)) {
            units = 1;
            hits = 1;
        }
        // Reaching a check square tops the units up by 3 - hits when hits is below 3. For example,
        // a mid-zone piece with 1 hit gains 2 units. Check squares reached are recorded whether or
        // not the piece has hits.
        Bitboard checks = A & checkSquaresFor(ai, type);
        if (checks) {
            ai.checksReached |= checks;
            if (hits < 3) units += 3 - hits;
        }
        ai.attackUnits = uint16_t(ai.attackUnits + units);
        ai.attackCount = uint16_t(ai.attackCount + hits);
    }
    // byTwo must be updated before byAll, so that only squares an earlier piece already attacked
    // become doubly attacked. The other way round, every attacked square would count as attacked
    // twice.
    ai.byTwo |= ai.byAll & A;
    ai.byAll |= A;
    // Mobility danger accumulates for every piece, even when ai.attacking is false.
    ai.mobilityDanger += (mgOf(mobility) - KingV[55 + slot]) * KingV[59 + slot];
}

// A pinned piece moves only along the line through its king.
Bitboard restrictToPinLine(const Position& pos, Color c, int s, Bitboard A) {
    if (pos.blockers[c] & squareBit(s)) A &= lineThrough[pos.kingSquare[c]][s];
    return A;
}

// The first matching case decides. A file with no pawns returns RookV[23]. With an own pawn on the
// file, only c's immobile pawns in front of the rook count: none gives RookV[26]; a blocked one
// not attacked by an enemy pawn gives RookV[29]; a passed one in the enemy half gives RookV[27];
// otherwise RookV[28]. With only enemy pawns on the file, it returns RookV[25] when they are
// pawn-guarded, else RookV[24].
PackedScore rookFileState(int s, Color c, const Position& pos, const PawnEntry& pawns, const AttackInfo (&info)[2]) {
    Color them = ~c;
    Bitboard onFile = pos.pieces[Pawn] & fileMasks[fileOf(s)];
    if (!onFile) return RookV[23];
    if (onFile & pos.colors[c]) {
        Bitboard F = forwardFileMask[c][s] & info[c].immobilePawns;
        if (!F) return RookV[26];
        if (F & pawns.blockedPawns & ~info[them].byPawn) return RookV[29];
        if (F & pawns.passedPawns[c] & ownHalfMask[them]) return RookV[27];
        return RookV[28];
    }
    return (onFile & info[them].byPawn) ? RookV[25] : RookV[24];
}

// A rook shut in on the outer side of its own king.
PackedScore trappedRook(int s, Color c, const Position& pos) {
    Bitboard ownPawns = pos.piecesOf(c, Pawn);
    int rank = relativeRankOf(c, s);
    // Beyond rank 3 the rook is never trapped. On rank 2 or 3 it needs an own pawn among
    // rowNeighbours2 of its square.
    if (rank > 3 || (rank > 1 && !(ownPawns & rowNeighbours2[s]))) return 0;
    int k = pos.kingSquare[c];
    int kingRank = relativeRankOf(c, k);
    if (kingRank > 2) return 0;
    int kingFile = fileOf(k), rookFile = fileOf(s);
    // With the king on files e to h, the outer side is toward the h-file; otherwise it is toward
    // the a-file. For example, king g1 (file 6) and rook h1 (file 7) count as outside.
    bool outside = kingFile >= 4 ? rookFile > kingFile : rookFile < kingFile;
    if (!outside) return 0;
    // The mask selects the colour's rights bits: 3 for White, 12 for Black.
    bool noCastling = (pos.castlingRights & (c == White ? 3 : 12)) == 0;
    // The larger case applies with no castling rights, the king on its back rank and an own pawn
    // on the rook's file. Every other trapped case gets RookV[22].
    if (noCastling && kingRank == 1 && (ownPawns & fileMasks[rookFile])) return RookV[21];
    return RookV[22];
}

template <Color Us>
void evaluateSide(const Position& pos, const PawnEntry& pawns, AttackInfo (&info)[2], PackedScore& term,
                  PieceType type) {
    constexpr Color Them = ~Us;
    Bitboard pieces = pos.piecesOf(Us, type);
    Bitboard queens = pos.pieces[Queen];
    Bitboard theirKing = pos.piecesOf(Them, King);
    while (pieces) {
        int s = popLowest(pieces);
        if (type == Knight) {
            term += evaluateKnight(s, Us, pos, pawns, info);
        } else if (type == Bishop) {
            // Bishops see through queens and the enemy king.
            term += evaluateBishop(s, Us, pos, pawns, info, pos.occupied & ~(queens | theirKing));
        } else {
            Bitboard ownRooks = pos.piecesOf(Us, Rook);
            // Rooks also see through their own rooks, and their mobility counts no square holding
            // an own rook.
            term += evaluateRook(s, Us, pos, pawns, info, pos.occupied & ~(queens | ownRooks | theirKing),
                                 info[Us].mobilityArea & ~ownRooks);
        }
    }
}

}  // namespace

PackedScore evaluateKnight(int s, Color c, const Position& pos, const PawnEntry& pawns, AttackInfo (&info)[2]) {
    AttackInfo& ai = info[c];
    // A knight in pos.blockers[c] gets no attacks at all. It then scores TacticalV[17] instead of
    // a mobility entry.
    Bitboard A = (pos.blockers[c] & squareBit(s)) ? 0 : knightAttacks[s];
    ai.byKnight |= A;
    // Corner squares do not count toward knight mobility, so KnightV is indexed from 1 to 1 plus
    // the number of reachable squares.
    Bitboard reachable = A & ai.mobilityArea & ~cornerSquares;
    PackedScore mobility = A ? KnightV[1 + popCount(reachable)] : TacticalV[17];
    accountPiece(ai, Knight, A, mobility);

    PackedScore v = mobility + std::max(0, squareDistance[s][pos.kingSquare[c]] - KingDistanceFreeSquares) * KnightV[11];
    Bitboard rank4 = relativeRankMask[c][4];
    // A knight standing on an outpost scores KnightV[13] on relative rank 4 and KnightV[12]
    // elsewhere. Otherwise it scores for outposts it can reach that no own piece occupies:
    // KnightV[14] if any lies off rank 4, else KnightV[15].
    if (pawns.safeSquares[c] & squareBit(s)) {
        v += (rank4 & squareBit(s)) ? KnightV[13] : KnightV[12];
    } else {
        Bitboard outposts = reachable & pawns.safeSquares[c] & ~pos.colors[c];
        if (outposts) v += (outposts & ~rank4) ? KnightV[14] : KnightV[15];
    }
    return v;
}

PackedScore evaluateBishop(int s, Color c, const Position& pos, const PawnEntry& pawns, AttackInfo (&info)[2],
                           Bitboard occupancy) {
    AttackInfo& ai = info[c];
    Color them = ~c;
    Bitboard A = restrictToPinLine(pos, c, s, bishopAttacks(s, occupancy));
    ai.byBishop |= A;
    PackedScore mobility = A ? BishopV[1 + popCount(A & ai.mobilityArea)] : TacticalV[18];
    accountPiece(ai, Bishop, A, mobility);

    PackedScore v = mobility;
    // Only pawns end the diagonals counted toward the centre.
    Bitboard guardedEnemies = pos.colors[them] & info[them].byPawn;
    // The bishop's own square counts too. Own immobile pawns and enemy men guarded by a pawn are
    // left out, so one held centre square adds BishopV[25].
    Bitboard centre = centreSquares & (squareBit(s) | bishopAttacks(s, pos.pieces[Pawn])) & ~ai.immobilePawns &
                      ~guardedEnemies;
    int held = popCount(centre);
    if (held > 0) v += BishopV[24 + held];
    // The fianchetto square depends on the colour and on ai.kingOnKingSide.
    int fianchetto = c == White ? (ai.kingOnKingSide ? 54 : 49) : (ai.kingOnKingSide ? 14 : 9);
    if (s == fianchetto) v += BishopV[19];
    if (pawns.safeSquares[c] & squareBit(s) & ~edgeSquares) v += BishopV[20];
    return v;
}

PackedScore evaluateRook(int s, Color c, const Position& pos, const PawnEntry& pawns, AttackInfo (&info)[2],
                         Bitboard occupancy, Bitboard mobilityMask) {
    AttackInfo& ai = info[c];
    Bitboard A = restrictToPinLine(pos, c, s, rookAttacks(s, occupancy));
    ai.byRook |= A;
    PackedScore mobility = A ? RookV[2 + popCount(A & mobilityMask)] : TacticalV[19];
    accountPiece(ai, Rook, A, mobility);

    // trappedRook is skipped when no pawn stands on the rook's file.
    PackedScore trapped = (pos.pieces[Pawn] & fileMasks[fileOf(s)]) ? trappedRook(s, c, pos) : 0;
    return mobility + trapped + rookFileState(s, c, pos, pawns, info);
}

// Within each colour, byTwo grows piece by piece in the order knights, bishops, rooks. Every minor
// piece of both colours is evaluated before any rook.
void evaluatePieces(const Position& pos, const PawnEntry& pawns, AttackInfo (&info)[2], TermResults& results) {
    PackedScore term[2] = {0, 0};
    evaluateSide<White>(pos, pawns, info, term[White], Knight);
    evaluateSide<White>(pos, pawns, info, term[White], Bishop);
    evaluateSide<Black>(pos, pawns, info, term[Black], Knight);
    evaluateSide<Black>(pos, pawns, info, term[Black], Bishop);
    evaluateSide<White>(pos, pawns, info, term[White], Rook);
    evaluateSide<Black>(pos, pawns, info, term[Black], Rook);
    results[PieceTermWhite] = term[White];
    results[PieceTermBlack] = term[Black];
}

template <Color Us>
PackedScore evaluateThreats(const Position& pos, const AttackInfo (&info)[2]) {
    constexpr Color Them = ~Us;
    const AttackInfo& us = info[Us];
    const AttackInfo& them = info[Them];
    // A square is safe for us if we attack it and they do not attack it twice, if one of our pawns
    // attacks it, if we attack it twice, or if they do not attack it at all.
    Bitboard safe = (us.byAll & ~them.byTwo) | us.byPawn | us.byTwo | ~them.byAll;
    // Targets are the enemy's men other than pawns and king.
    Bitboard targets = pos.colors[Them] & ~pos.pieces[Pawn] & ~pos.pieces[King];
    Bitboard ourPawns = pos.piecesOf(Us, Pawn);
    PackedScore score = 0;

    Bitboard pawnHits = targets & pawnAttacksOf<Us>(ourPawns & safe);
    score += popCount(pawnHits) * TacticalV[0];

    Bitboard empty = ~pos.occupied;
    // Double pushes start from single-push squares on relative rank 3. Push squares must be safe
    // and not attacked by enemy pawns. Targets already hit by a pawn are not counted again.
    Bitboard singlePushes = shiftForward<Us>(ourPawns) & empty;
    Bitboard doublePushes = shiftForward<Us>(singlePushes & relativeRankMask[Us][3]) & empty;
    Bitboard pushSquares = (singlePushes | doublePushes) & ~them.byPawn & safe;
    score += popCount(pawnAttacksOf<Us>(pushSquares) & targets & ~pawnHits) * TacticalV[10];

    Bitboard theirRooks = pos.piecesOf(Them, Rook), theirQueens = pos.piecesOf(Them, Queen);
    // This counts enemy rooks and queens attacked by our minor pieces, and enemy queens attacked
    // by our rooks. It leaves out those already hit by a pawn and those on our relative rank 1
    // that an enemy pawn attacks.
    Bitboard heavyHits = (((theirRooks | theirQueens) & (us.byKnight | us.byBishop)) | (theirQueens & us.byRook)) &
                         ~pawnHits & ~(relativeRankMask[Us][1] & them.byPawn);
    score += popCount(heavyHits & theirRooks) * TacticalV[1] + popCount(heavyHits & theirQueens) * TacticalV[2];

    // A weak square is one we attack and they do not, or one we attack twice while they attack it
    // neither with a pawn nor twice. Targets already counted as pawn or heavy hits are not counted
    // again.
    Bitboard weak = (us.byAll & ~them.byAll) | (us.byTwo & ~them.byPawn & ~them.byTwo);
    if (weak)
        score += popCount(weak & targets & ~heavyHits & ~pawnHits) * TacticalV[6] +
                 popCount(weak & pos.piecesOf(Them, Pawn)) * TacticalV[7];
    return score;
}

// The template is defined only here. These instantiations are what the header's White and Black
// wrappers link against.
template PackedScore evaluateThreats<White>(const Position&, const AttackInfo (&)[2]);
template PackedScore evaluateThreats<Black>(const Position&, const AttackInfo (&)[2]);
