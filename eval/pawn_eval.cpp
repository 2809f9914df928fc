// Pawn structure (per pawn: passed, candidate, lever, backward, isolated,
// doubled, connected) and the passed-pawn term with its king-distance table.
// Black's structure pass walks the mirror image of White's order, so the weak
// pawns it marks along the way affect later pawns exactly as White's do.
#include "eval/pawn_eval.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board_tables.h"
#include "eval/eval_params.h"
#include "eval/material_table.h"
#include "eval/pawn_sets.h"

namespace {

// When the opponent's non-pawn material equals exactly this, passedPawnTerm reads the second set
// of eight rows of passedKingTable.
constexpr int LoneRookMaterial = 532;
// Above this opponent material, passed pawns with t of 4 or more get no king-distance term.
constexpr int KingTableMaterialLimit = 2700;

// Walking forward along the adjacent files: enemy pawns appear on a row before
// any own pawn has appeared beside an earlier one.
template <Color Us>
bool isBackward(int s, Bitboard ours, Bitboard theirs) {
    // Each step looks at one square ahead on the pawn's file and at its row neighbours. An enemy
    // pawn is checked first, so a row holding both an enemy and an own pawn counts as backward;
    // leaving the board without meeting either counts as not backward.
    for (Bitboard row = frontBit<Us>(s); row; row = shiftForward<Us>(row)) {
        Bitboard beside = rowNeighbours[lowestSquare(row)];
        if (theirs & beside) return true;
        if (ours & beside) return false;
    }
    return false;
}

template <Color Us>
PackedScore pawnSquareValue(int s) {
    // The table holds White's view; Black's own view is its negation.
    return Us == White ? pieceSquareTable[makePieceCode(White, Pawn)][s] : -pieceSquareTable[makePieceCode(Black, Pawn)][s];
}

}  // namespace

template <Color Us>
void evaluatePawns(const Position& pos, PawnEntry& entry, Bitboard (&extraPassed)[2]) {
    constexpr Color Them = ~Us;
    const Bitboard ours = pos.piecesOf(Us, Pawn);
    const Bitboard theirs = pos.piecesOf(Them, Pawn);
    // Without own pawns, structureScore[Us] and safeSquares[Them] are not written here.
    if (!ours) return;
    const Bitboard allPawns = ours | theirs;
    const Bitboard theirHits = pawnAttacksOf<Them>(theirs);
    // Only enemy pawns that our pawns do not attack count towards the doubly attacked squares.
    const Bitboard doubleHits = pawnDoubleAttacksOf<Them>(theirs & ~pawnAttacksOf<Us>(ours));
    PackedScore structure = 0, passedSum = 0;
    Bitboard spans = 0;

    // For Black, flipping the rows makes popLowest visit pawns from Black's own back rank forward;
    // s restores the real square, e.g. a pawn on 48 is popped as 8 and 8 ^ 56 gives back 48.
    Bitboard order = Us == White ? ours : flipRows(ours);
    while (order) {
        int i = popLowest(order);
        int s = Us == White ? i : i ^ 56;
        const Bitboard sBit = squareBit(s);
        const Bitboard stopBit = frontBit<Us>(s);
        const Bitboard twoAheadBit = shiftForward<Us>(stopBit);
        // A pawn with no square ahead uses its own square as the stop square.
        const int stop = stopBit ? lowestSquare(stopBit) : s;
        const int f = fileOf(s), ff = foldedFile(s), r = relativeRankOf<Us>(s);

        structure += pawnSquareValue<Us>(s);
        spans |= pawnAttackSpan[Us][s];

        const bool ownAhead = ours & forwardFileMask[Us][s];
        const bool anyAhead = allPawns & forwardFileMask[Us][s];
        const Bitboard span = theirs & passedPawnMask[Us][s];
        const bool passed = !span && !ownAhead;
        const int supporters = popCount(pawnAttackers[Us][s] & ours);
        const Bitboard phalanx = ours & rowNeighbours[s];
        const bool connected = supporters || phalanx;
        const bool attacked = theirHits & sBit;
        const bool adjacent = ours & adjacentFilesMask[f];
        // Weakness starts as having no own pawn on an adjacent file; the backward test below may
        // replace it.
        bool weak = !adjacent;

        if (passed) {
            passedSum += passedBase[Us][s];
            // Connected passers on relative ranks 4 to 7 add PassedV[51] at rank 4 down to
            // PassedV[48] at rank 7.
            if (r >= 4 && r <= 7 && connected) passedSum += PassedV[48 + 7 - r];
        } else {
            bool leverTest = false;
            if (adjacent && !(ours & pawnSupportMask[Us][s])) {
                weak = isBackward<Us>(s, ours, theirs);
                leverTest = !anyAhead;
            } else if (!anyAhead) {
                // Backers leave out passed pawns and pawns already marked blocked, which includes
                // marks from earlier pawns in this pass and, for Black, from White's pass.
                int backers = popCount(ours & pawnSupportMask[Us][s] & ~entry.passedPawns[Us] & ~entry.blockedPawns);
                int sentries = popCount(theirs & adjacentFilesMask[f] & ~entry.passedPawns[Them]);
                // Fewer backers than enemy pawns on the adjacent files rules out a candidate but
                // still allows the lever test.
                if (backers < sentries) {
                    leverTest = true;
                } else {
                    bool candidate = false, weakCandidate = false;
                    // An attacked pawn needs a supporter and a stop square free of enemy pawn
                    // cover; an unattacked one needs a phalanx partner and the same check two
                    // squares ahead.
                    if (attacked) {
                        if (!supporters)
                            weakCandidate = true;
                        else
                            candidate = !(stopBit && (theirs & pawnAttackSpan[Us][stop]));
                    } else {
                        if (!phalanx)
                            weakCandidate = true;
                        else
                            candidate = !(twoAheadBit && (theirs & pawnAttackSpan[Us][lowestSquare(twoAheadBit)]));
                    }
                    if (candidate) {
                        passedSum += candidateTable[Us][s];
                        // extraPassed is merged into passedPawns only after both passes, so a
                        // candidate is still not passed for the backers count of later pawns.
                        extraPassed[Us] |= sBit;
                    } else if (weakCandidate) {
                        passedSum += weakCandidateTable[Us][s];
                    }
                }
            }
            // A lever passer is on relative rank 5 or higher, has an own non-passed pawn beside it
            // or diagonally ahead, and faces at most one enemy pawn in its passed mask.
            if (leverTest && adjacent && r >= 5 &&
                (ours & ~entry.passedPawns[Us] & neighboursAndFrontDiagonals[Us][s]) && !moreThanOne(span)) {
                passedSum += leverPassedTable[Us][s];
                extraPassed[Us] |= sBit;
            }
        }

        // A pawn with an own pawn ahead on its file that is not attacked gets the file term unless
        // its stop square is empty and enemy-controlled, or it is covered by a partner.
        if (ownAhead && !attacked) {
            const Bitboard partners = ours & neighboursAndFrontDiagonals[Us][s];
            bool stopControlled = !(allPawns & stopBit) && (theirHits & stopBit);
            bool covered = partners && ((theirs & twoAheadBit) || (partners & theirHits));
            if (!stopControlled && !covered) structure += PawnV[14 + ff];
        }

        if (connected) {
            structure += connectedTable[Us][s];
            // An open-file connected pawn on relative ranks 4 to 7 adds PawnV[28] to PawnV[31].
            if (!anyAhead && r >= 4 && r <= 7) structure += PawnV[24 + r];
            if (!supporters) {
                if (doubleHits & stopBit) structure += PawnV[32];
            } else {
                // Two supporters on relative rank 3 or 5 earn PawnV[2]; any other supported pawn
                // earns PawnV[1].
                structure += (supporters == 2 && (r == 3 || r == 5)) ? PawnV[2] : PawnV[1];
            }
        } else if (!attacked) {
            structure += anyAhead ? PawnV[12] : PawnV[11];
            if (weak) {
                structure += adjacent ? PawnV[3 + ff] : PawnV[7 + ff];
                // A weak pawn whose stop square enemy pawns hit twice is marked blocked, which
                // removes it from later pawns' backers.
                if (doubleHits & stopBit) entry.blockedPawns |= sBit;
            }
        }
    }

    entry.structureScore[Us] = passedSum + structure;
    // Squares on the enemy's ranks 4 to 7 that its pawns guard and ours can never attack.
    Bitboard excludedRanks =
        relativeRankMask[Us][1] | relativeRankMask[Us][6] | relativeRankMask[Us][7] | relativeRankMask[Us][8];
    // Our pawn attack spans are accumulated over the whole loop, so this covers every square our
    // pawns could ever attack.
    entry.safeSquares[Them] = theirHits & ~(spans | excludedRanks);
}

template void evaluatePawns<White>(const Position&, PawnEntry&, Bitboard (&)[2]);
template void evaluatePawns<Black>(const Position&, PawnEntry&, Bitboard (&)[2]);

// On a hash hit the stored entry is returned unchanged; otherwise the entry is rebuilt, White's
// pass first so Black's sees White's blocked marks, and candidate and lever passers join
// passedPawns last.
PawnEntry& probePawnHash(PawnHash& hash, const Position& pos) {
    PawnEntry& entry = hash.slotFor(pos.pawnKingHash);
    if (PawnHash::matches(entry, pos.pawnKingHash)) return entry;
    clearPawnEntry(entry, pos);
    Bitboard extraPassed[2] = {0, 0};
    evaluatePawnsWhite(pos, entry, extraPassed);
    evaluatePawnsBlack(pos, entry, extraPassed);
    entry.passedPawns[White] |= extraPassed[White];
    entry.passedPawns[Black] |= extraPassed[Black];
    return entry;
}

namespace {

template <Color Us>
PackedScore passedPawnTerm(const Position& pos, const PawnEntry& entry, const AttackInfo (&info)[2]) {
    constexpr Color Them = ~Us;
    const int nonPawn = nonPawnMaterialOf(pos, Them);
    const int ownKing = pos.kingSquare[Us], theirKing = pos.kingSquare[Them];
    const Bitboard heavies = pos.pieces[Rook] | pos.pieces[Queen];
    PackedScore total = 0;
    Bitboard passers = entry.passedPawns[Us];
    while (passers) {
        int s = popLowest(passers);
        // t counts rows to go plus one: a pawn on relative rank 7 has t = 1.
        int t = 8 - relativeRankOf<Us>(s);
        const Bitboard stopBit = frontBit<Us>(s);
        if (!stopBit) continue;  // a pawn on its last row has nowhere to go
        const int stop = lowestSquare(stopBit);
        const Bitboard sBit = squareBit(s);

        // Example: stop on row 4, enemy king on row 6 one file away gives distance 2 plus max(2,
        // 1), so the enemy index is 4.
        if (!(nonPawn > KingTableMaterialLimit && t >= 4)) {
            int rowsBehind = Us == White ? rowOf(theirKing) - rowOf(stop) : rowOf(stop) - rowOf(theirKing);
            int fileGap = std::abs(fileOf(theirKing) - fileOf(stop));
            int enemyTerm = squareDistance[stop][theirKing] + std::max(rowsBehind, fileGap);
            total += passedKingTable[t + (nonPawn == LoneRookMaterial ? 8 : 0)][squareDistance[stop][ownKing]]
                                    [enemyTerm];
        }
        // Only pawns with t of 4 or less get the path and support terms.
        if (t > 4) continue;

        PackedScore v = 0;
        bool added = false;
        const Bitboard ourAttacks = info[Us].byAll, theirAttacks = info[Them].byAll;
        if (!(pos.occupied & stopBit)) {
            const Bitboard front = forwardFileMask[Us][s];
            // Rooks and queens on the file behind the pawn that reach it along that file, so only
            // the first piece on that line counts.
            const Bitboard behind = forwardFileMask[Them][s] & heavies & rookAttacks(s, pos.occupied);
            if (!(behind & pos.colors[Them])) {
                Bitboard path = ((front & ~pos.occupied) | sBit) & ~theirAttacks;
                // This holds only when every square ahead is empty and neither they nor the pawn's
                // square are attacked by the enemy.
                if (path == (front | sBit)) {
                    v = PassedV[43 + t];
                    added = true;
                } else if (path & stopBit) {
                    v = PassedV[39 + t];
                    added = true;
                }
            }
            if ((ourAttacks & front) == front || (behind & pos.colors[Us])) {
                v += PassedV[35 + t];
                added = true;
            } else if (ourAttacks & stopBit) {
                v += PassedV[31 + t];
                added = true;
            }
        } else if (ourAttacks & stopBit) {
            v = PassedV[31 + t];
        }
        // An advanced pawn attacked by the enemy and not defended earns this only when no path or
        // support term was added.
        if (t < 3 && (theirAttacks & sBit) && !(ourAttacks & sBit) && !added) v += PassedV[51 + t];
        total += v;
    }
    return total;
}

}  // namespace

PackedScore evaluatePassedPawns(Color c, const Position& pos, const PawnEntry& entry, const AttackInfo (&info)[2]) {
    return c == White ? passedPawnTerm<White>(pos, entry, info) : passedPawnTerm<Black>(pos, entry, info);
}
