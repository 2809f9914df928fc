// Fills the parts of the attack records that come before the piece terms.
#include "eval/attack_info.h"

#include "chess/board_tables.h"
#include "eval/pawn_sets.h"

namespace {

constexpr int AttackingMaterial = 1400;

template <Color Us>
void initPawnFacts(AttackInfo (&info)[2], const Position& pos, const PawnEntry& pawns,
                   const MaterialEntry* material) {
    constexpr Color Them = ~Us;
    AttackInfo& ai = info[Us];
    Bitboard ours = pos.piecesOf(Us, Pawn);
    // Pawns are blocked from behind as the pusher sees it: shift the occupancy back one row.
    Bitboard blocked = (ours & shiftForward<Them>(pos.occupied)) | (ours & pawns.blockedPawns);
    Bitboard canCapture = ours & pawnAttacksOf<Them>(pos.colors[Them]);
    ai.immobilePawns = blocked & ~canCapture;
    ai.mobilityArea = ~((pos.piecesOf(Us, King) | pos.piecesOf(Us, Queen)) | info[Them].byPawn);
    ai.attacking = material && material->weightedMaterial[Us] > AttackingMaterial &&
                   (pos.material[Us] >> 12) >= 2;
}

template <Color Us>
void initKingFacts(AttackInfo (&info)[2], const Position& pos) {
    constexpr Color Them = ~Us;
    AttackInfo& ai = info[Us];
    int ownKing = pos.kingSquare[Us];
    ai.byTwo |= ai.byAll & kingAttacks[ownKing];
    ai.byAll |= kingAttacks[ownKing];
    ai.kingOnKingSide = fileOf(ownKing) >= 4;

    int k = pos.kingSquare[Them];
    Bitboard excluded = pos.colors[Us] | info[Them].byPawn;
    ai.bishopCheckSquares = bishopAttacks(k, pos.occupied) & ~excluded;
    ai.rookCheckSquares = rookAttacks(k, pos.occupied) & ~excluded;
    ai.knightCheckSquares = knightAttacks[k] & ~excluded;
    if (!ai.attacking) return;
    // An immobile pawn whose front square nothing of ours covers or holds is no use to the attack.
    Bitboard uncoveredFront = ~(ai.byAll | pos.colors[Us]);
    Bitboard deadPawns = ai.immobilePawns & shiftForward<Them>(uncoveredFront);
    ai.nearZone = kingZone[k] & ~deadPawns;
    ai.midZone = kingBox[Them][k] & ~deadPawns;
    ai.farZone = wideKingArea[Them][k] & ~deadPawns;
}

}  // namespace

void initAttackInfo(AttackInfo (&info)[2], const Position& pos, const PawnEntry& pawns,
                    const MaterialEntry* material) {
    info[White].byPawn = info[White].byAll = pawnAttacksOf<White>(pos.piecesOf(White, Pawn));
    info[Black].byPawn = info[Black].byAll = pawnAttacksOf<Black>(pos.piecesOf(Black, Pawn));
    initPawnFacts<White>(info, pos, pawns, material);
    initPawnFacts<Black>(info, pos, pawns, material);
    initKingFacts<White>(info, pos);
    initKingFacts<Black>(info, pos);
}
