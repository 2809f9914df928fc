// King safety and pawn shelter. Everything that depends only on pawns, the king
// square and the castling rights is cached per colour in the pawn entry.
#include "eval/king_safety.h"

#include <algorithm>

#include "chess/board_tables.h"
#include "eval/eval_params.h"
#include "eval/pawn_sets.h"

// Indexed by attack units capped at MaxAttackUnits, hence 22 entries.
const int kingAttackWeight[22] = {2, 3, 4, 5, 5, 6, 7, 8, 9, 10, 11, 11, 12, 13, 14, 16, 18, 20, 23, 24, 26, 32};

namespace {

// Pattern values are offsets into KingV; backRankValue adds up to two open files, so loose reads
// 46–48, tight 49–51 and wall 52–54.
constexpr int PatternNone = 0;
constexpr int PatternLooseBackRank = 46;
constexpr int PatternTightBackRank = 49;
constexpr int PatternPawnWall = 52;
constexpr int MaxAttackUnits = 21;
constexpr int EndgameBackRankMaterial = 2100;
// blendKingSafety starts tapering at 1301 and reaches the middlegame value at 2435, which equals
// TaperBase + TaperRange.
constexpr int TaperFromMaterial = 1301;
constexpr int FullMiddlegameMaterial = 2435;
constexpr int TaperBase = 1300;
constexpr int TaperRange = 1135;
constexpr int MaxSafetyValue = 8;
constexpr int MinSafetyValue = -1000;

// Two castling bits per colour, White's in bits 0–1 and Black's in bits 2–3.
int ownCastlingRights(const Position& pos, Color c) {
    return c == White ? pos.castlingRights & 3 : (pos.castlingRights >> 2) & 3;
}

// Back-rank weakness of a king on its first rank, by the pawns around it.
template <Color Us>
int backRankPattern(const Position& pos, const PawnEntry& entry, const AttackInfo& enemy, int k) {
    // Only a king on its own first rank is scored; front is its neighbourhood off that rank.
    if (!(relativeRankMask[Us][1] & squareBit(k))) return PatternNone;
    Bitboard ownPawns = pos.piecesOf(Us, Pawn);
    Bitboard front = kingAttacks[k] & ~relativeRankMask[Us][1];
    // When enemy pawns attack the front, a pattern needs at most one loose square (neither
    // attacked by enemy pawns nor holding an own pawn), and that square must not be straight
    // ahead. It is loose when some front square free of enemy pawn attacks is not a blocked pawn,
    // and tight otherwise.
    if (front & enemy.byPawn) {
        Bitboard loose = front & ~(enemy.byPawn | ownPawns);
        if (!moreThanOne(loose) && !(loose & frontBit<Us>(k)))
            return (front & ~enemy.byPawn & ~entry.blockedPawns) ? PatternLooseBackRank : PatternTightBackRank;
        return PatternNone;
    }
    // Without enemy pawn attacks, a wall needs an own pawn on every front square.
    return (front & ~ownPawns) ? PatternNone : PatternPawnWall;
}

template <Color Us>
int backRankValue(const Position& pos, const PawnEntry& entry, int pattern) {
    constexpr Color Them = ~Us;
    if (pattern == PatternNone) return 0;
    int openFiles = std::min<int>(entry.openFileCount, 2);
    // The wall counts only when the enemy has a rook or queen and one of our rooks has left the
    // back rank.
    if (pattern == PatternPawnWall) {
        bool enemyHeavy = pos.piecesOf(Them, Rook) | pos.piecesOf(Them, Queen);
        bool rookOffBackRank = pos.piecesOf(Us, Rook) & ~relativeRankMask[Us][1];
        if (!enemyHeavy || !rookOffBackRank) return 0;
    }
    return KingV[pattern + openFiles];
}

// Safe and unsafe checks of one piece kind.
int checkValue(Bitboard reached, Bitboard weakSquares, Bitboard kingArea, int safeBonus, bool nearBonus) {
    if (!reached) return 0;
    Bitboard safe = reached & weakSquares;
    if (!safe) return KingV[18];
    int value = KingV[10 + std::min(popCount(safe), 5)] + safeBonus;
    if (nearBonus && (safe & kingArea)) value += KingV[17];
    return value;
}

template <Color Us>
PackedScore kingTerm(const Position& pos, PawnEntry& entry, const AttackInfo (&info)[2],
                     const MaterialEntry& material) {
    constexpr Color Them = ~Us;
    const AttackInfo& R = info[Them];
    const AttackInfo& D = info[Us];
    const int k = pos.kingSquare[Us];
    const Bitboard kingArea = kingAttacks[k] | squareBit(k);
    const Bitboard ownPieceCover = D.byBishop | D.byKnight | D.byRook;

    // The key (castling rights 0–3 times 64, plus the king square) resets the cached shelter and
    // pattern when either changes; each is computed on first use.
    KingCache& cache = entry.kingCache[Us];
    uint16_t key = uint16_t(ownCastlingRights(pos, Us) * 64 + k);
    if (cache.key != key) {
        cache.key = key;
        cache.shelter = cache.pattern = cache.spare = int16_t(NoScore);
    }
    if (cache.pattern == NoScore) cache.pattern = int16_t(backRankPattern<Us>(pos, entry, R, k));
    const int backRank = backRankValue<Us>(pos, entry, cache.pattern);

    // Weak squares are those attacked twice by them and not twice by us, or outside the king area,
    // in both cases not covered by our knights, bishops or rooks.
    const Bitboard weakSquares = ((R.byTwo & ~D.byTwo) | ~kingArea) & ~ownPieceCover;
    int checks = 0;
    if (R.checksReached) {
        // Rook checks earn the king-area bonus and bishop checks the extra KingV[16]; knight
        // checks earn neither.
        checks += checkValue(R.checksReached & R.rookCheckSquares, weakSquares, kingArea, 0, true);
        checks += checkValue(R.checksReached & R.bishopCheckSquares, weakSquares, kingArea, KingV[16], false);
        checks += checkValue(R.checksReached & R.knightCheckSquares, weakSquares, kingArea, 0, false);
    }

    int units = R.attackUnits;
    const Bitboard theirPawns = pos.piecesOf(Them, Pawn);
    const Bitboard pawnsOnKingFile = theirPawns & fileMasks[fileOf(k)] & ~D.byPawn;
    // Their men among our king's blockers add KingV[19] and an attack unit, except immobile pawns
    // and their pawns on the king's file that our pawns do not attack.
    if (pos.blockers[Us] & pos.colors[Them] & ~R.immobilePawns & ~pawnsOnKingFile) {
        checks += KingV[19];
        units += 1;
    }

    int value;
    // Without attackers only the back-rank value and the checks count, with no blending or
    // clamping.
    if (R.attacking) {
        int count = R.attackCount;
        const bool theyHaveQueen = pos.piecesOf(Them, Queen) != 0;
        if (theyHaveQueen) {
            count += 3;
            units += 1;
        }
        // Undefended mid-zone squares count once when attacked and again when attacked twice,
        // times KingV[1]; king-area squares they attack that our pieces and pawns do not cover add
        // KingV[0] each.
        const Bitboard undefended = R.midZone & ~(D.byAll | kingArea);
        int zone = (popCount(undefended & R.byAll) + popCount(undefended & R.byTwo)) * KingV[1] +
                   popCount(kingArea & R.byAll & ~(ownPieceCover | D.byPawn)) * KingV[0];

        // advanced is the set of squares their mobile pawns would step to. Pawn attacks in the
        // near zone add a unit; if they reach the king area they add 5 to the count, plus
        // KingV[21] when an advance would attack the king square.
        const Bitboard advanced = shiftForward<Them>(theirPawns & ~R.immobilePawns);
        if (R.byPawn & R.nearZone) {
            units += 1;
            if (R.byPawn & kingArea) {
                count += 5;
                if (advanced & pawnAttackers[Them][k]) checks += KingV[21];
            } else {
                count += (advanced & R.nearZone) ? 5 : 3;
            }
        }
        // A free advance onto a promotion row adds three units, plus KingV[20] when such a square
        // is an undefended bishop or rook check square.
        const Bitboard promotions = advanced & ~pos.occupied & promotionRows;
        if (promotions) {
            units += 3;
            if ((R.bishopCheckSquares | R.rookCheckSquares) & ~D.byAll & promotions) checks += KingV[20];
        }
        // Double attacks in the wide king area count, except those on their own first two ranks.
        const int far = popCount(R.byTwo & wideKingArea[Us][k] & ~(relativeRankMask[Them][1] | relativeRankMask[Them][2]));

        if (cache.shelter == NoScore) cache.shelter = int16_t(kingShelterScore(Us, k, pos, entry, R.byPawn));
        const int shelter = cache.shelter;

        // Our men other than rooks and queens in the mid zone guard it; those next to the king
        // count twice.
        const Bitboard guards = R.midZone & ~(pos.pieces[Rook] | pos.pieces[Queen]) & pos.colors[Us];
        int defence = (popCount(guards & kingAttacks[k]) + popCount(guards)) * KingV[31];
        if (D.byKnight & kingAttacks[k]) defence += KingV[32];
        if (moreThanOne(D.byBishop & kingAttacks[k])) defence += KingV[32];
        const int defence5 = 5 * defence;

        // The weight grows with attack units, when they are to move, and when we attack their
        // queen.
        int weight = kingAttackWeight[std::min(units, MaxAttackUnits)];
        if (pos.sideToMove == Them) weight += KingV[27];
        if (pos.piecesOf(Them, Queen) & D.byAll) weight += KingV[28];

        // The mobility gap is scaled by KingV[63]/512, shelter plus ten times the defence by
        // KingV[64]/1024, and far double attacks by KingV[2]/4; zone, checks and count add
        // directly.
        const int danger = (R.mobilityDanger - D.mobilityDanger) * KingV[63] / 512 -
                           (shelter * KingV[33] + 2 * defence5) * KingV[64] / 1024 + far * KingV[2] / 4 + KingV[34] +
                           zone + checks + count;
        // The danger penalty is in 1024ths and is kept in 64 bits, because it multiplies the
        // squared danger by the weights.
        int64_t mg = shelter - kingDangerPenalty(danger, weight) / 1024 - KingV[36] + backRank;
        const int f = fileOf(k);
        // A king on files 3 to 5 (d to f) earns KingV[45] when it still holds a castling right
        // whose path is free of our men and their attacks; wing 0 uses right bit 0 and wing 1 uses
        // bit 1.
        if (f >= 3 && f <= 5 && pos.castling) {
            const int rights = ownCastlingRights(pos, Us);
            auto pathFree = [&](int wing) {
                return (pos.castling->path[Us * 2 + wing] & (pos.colors[Us] | R.byAll)) == 0;
            };
            if (((rights & 1) && pathFree(0)) || ((rights & 2) && pathFree(1))) mg += KingV[45];
        }
        // The middlegame half loses one and a half times the checks, so 10 checks cost 15.
        mg -= checks + (checks >> 1);

        const int w = material.weightedMaterial[Them];
        // The back-rank value stays in the endgame half only while their weighted material is
        // below 2100.
        const int eg = (w < EndgameBackRankMaterial ? backRank : 0) - 3 * checks;
        value = blendKingSafety(mg, eg, w);
    } else {
        value = backRank - 3 * checks;
    }

    // The table stores Black's king negated, so negating it gives the square value from Us's view;
    // the safety value goes into both halves.
    PackedScore squareValue = Us == White ? pieceSquareTable[makePieceCode(White, King)][k]
                                          : -pieceSquareTable[makePieceCode(Black, King)][k];
    return squareValue + makeScore(value, value);
}

template <Color Us>
int shelterOf(int k, const Position& pos, const PawnEntry& entry, Bitboard enemyPawnAttacks) {
    constexpr Color Them = ~Us;
    // Clamping the centre file to 1..6 keeps all three examined files on the board, so a king on
    // file 0 is judged over files 0–2.
    const int centreFile = std::clamp(fileOf(k), 1, 6);
    const int kc = makeSquare(centreFile, rowOf(k));
    const Bitboard region = squareBit(kc) | rowNeighbours[kc] | passedPawnMask[Us][kc];
    const Bitboard ours = pos.piecesOf(Us, Pawn) & region;
    const Bitboard theirs = pos.piecesOf(Them, Pawn) & region;
    int v = 0;

    // With open files (counted up to 3), no pawn on the guard rows reads KingV[41..43] and none on
    // the diagonal toward rank 8 reads KingV[38..40]; both checks ignore the edge squares.
    if (entry.openFileCount > 0) {
        int n = std::min<int>(entry.openFileCount, 3);
        Bitboard guardRows = (rowMasks[rowOf(k)] | relativeRankMask[Us][2]) & wideKingArea[Us][k] & ~edgeSquares;
        if (!(pos.pieces[Pawn] & guardRows)) v = KingV[40 + n];
        if (!(pos.pieces[Pawn] & diagonalTowardRank8[Us][k] & ~edgeSquares)) v += KingV[37 + n];
    }
    if (!(ours & fileMasks[fileOf(k)])) v += KingV[37];
    if (enemyPawnAttacks & kingZone[kc] & ours) v += KingV[44];

    for (int f = centreFile - 1; f <= centreFile + 1; f++) {
        const int homeSquare = Us == White ? makeSquare(f, 7) : makeSquare(f, 0);
        const Bitboard ownOnFile = ours & fileMasks[f];
        // The cover square is our rearmost pawn on the file within the region (the highest square
        // for White, the lowest for Black), or the home square on the back rank when there is
        // none.
        const int cover = ownOnFile ? (Us == White ? highestSquare(ownOnFile) : lowestSquare(ownOnFile)) : homeSquare;
        v += coverTable[Us][cover];

        const Bitboard theirsOnFile = theirs & fileMasks[f];
        // With no enemy pawn on the file, the storm value of the home square is subtracted.
        if (!theirsOnFile) {
            v -= stormTable[Us][homeSquare];
            continue;
        }
        const int storm = Us == White ? highestSquare(theirsOnFile) : lowestSquare(theirsOnFile);
        const bool blocked = entry.blockedPawns & squareBit(storm);
        // A storming pawn counts unless it is blocked or the square in front of it is the king's.
        const bool advancesOntoKing = frontBit<Them>(storm) & squareBit(k);
        if (!blocked && !advancesOntoKing) v -= stormTable[Us][storm];
    }
    return v;
}

}  // namespace

// Negative danger counts as zero. The square minus KingV[35], floored at 0, is quartered and
// multiplied by KingV[65] and the weight; e.g. danger 40 squares to 1600 before the threshold.
int64_t kingDangerPenalty(int danger, int attackWeight) {
    const int64_t squared = danger < 0 ? 0 : int64_t(danger) * danger;
    const int64_t q = std::max<int64_t>(squared - KingV[35], 0);
    return (q >> 2) * KingV[65] * attackWeight;
}

// Below 1301 the endgame value is used and from 2435 the middlegame value; between them the blend
// runs linearly from 1300 over 1135, so 1527 goes a fifth of the way. The result is clamped to
// −1000..8.
int blendKingSafety(int64_t mg, int eg, int enemyWeightedMaterial) {
    const int w = enemyWeightedMaterial;
    int64_t value = eg;
    if (eg != mg && w >= TaperFromMaterial)
        value = w >= FullMiddlegameMaterial ? mg : eg + ((mg - eg) * (w - TaperBase)) / TaperRange;
    return int(std::clamp<int64_t>(value, MinSafetyValue, MaxSafetyValue));
}

PackedScore evaluateKing(Color c, const Position& pos, PawnEntry& entry, const AttackInfo (&info)[2],
                         const MaterialEntry& material) {
    return c == White ? kingTerm<White>(pos, entry, info, material) : kingTerm<Black>(pos, entry, info, material);
}

int kingShelterScore(Color c, int k, const Position& pos, const PawnEntry& entry, Bitboard enemyPawnAttacks) {
    return c == White ? shelterOf<White>(k, pos, entry, enemyPawnAttacks)
                      : shelterOf<Black>(k, pos, entry, enemyPawnAttacks);
}
