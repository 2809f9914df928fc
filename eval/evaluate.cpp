// evaluate finishes every network and hand-crafted score with contempt and
// rounding; bitbase and pawnless scores are returned as their scorers give them.
#include "eval/evaluate.h"

#include <algorithm>
#include <cstdlib>

#include "chess/attacks.h"
#include "eval/bitbases/bitbase_probe.h"
#include "eval/bitbases/pawnless_scorer.h"
#include "eval/king_safety.h"
#include "eval/nets/net_registry.h"
#include "eval/packed_score.h"
#include "eval/pawn_eval.h"
#include "eval/pieces_threats.h"

namespace {

// Added to the side to move's base score before tapering.
constexpr PackedScore SideToMoveBonus = makeScore(16, 16);

// True when the colour's material is below one piece unit.
bool hasOnlyKingAndPawns(const Position& pos, Color c) { return pos.material[c] < MaterialPieceUnit; }

int menOnBoard(const Position& pos) { return popCount(pos.occupied); }

// Phase 128 gives the middlegame half and 0 the endgame half; e.g. mg 100, eg 40, phase 64 gives
// 60 * 64 / 128 + 40 = 70.
int taper(PackedScore score, int phase) {
    int mg = mgOf(score), eg = egOf(score);
    return ((mg - eg) * phase) / 128 + eg;
}

// Uses the search's incremental accumulator when one is set, otherwise refreshes a local one from
// the position. The pawn-structure variant runs only when the net asks for it (pawnNetIndex 1) and
// a pawn net is registered. The raw output is scaled in 64 bits and compressed. A material gap
// beyond 96 adds a twentieth of the gap while the score is still from White's view (200 adds 10),
// and the result is then turned to the side to move's view.
int networkScore(const Position& pos, EvalContext& ctx, const ChessBaseNet& net, int materialDifference) {
    ctx.pawnNet = registeredPawnNet();
    alignas(64) int16_t local[MaxAccumulatorLength];
    const int16_t* accumulator = ctx.accumulator;
    if (!accumulator) {
        net.refreshAccumulator(pos, local);
        accumulator = local;
    }
    int32_t raw = (net.pawnNetIndex == 1 && ctx.pawnNet)
                      ? net.evaluateWithPawnStructure(accumulator,
                                                      probePawnNetCache(ctx.pawnNetCache, *ctx.pawnNet, pos).outputs)
                      : net.evaluateAccumulator(accumulator);
    int v = int((int64_t(raw) * net.outputScale) / 32);
    v = compressNetworkScore(v);
    if (std::abs(materialDifference) > 96) v += materialDifference / 20;
    return pos.sideToMove == Black ? -v : v;
}

// Attack info is reset and filled by initAttackInfo before any term reads it. The base (piece
// squares, imbalance, pawn structure, side-to-move bonus) is tapered normally; the remaining terms
// are summed per colour and taken as side to move minus opponent.
int handCraftedScore(const Position& pos, EvalContext& ctx, const MaterialEntry& entry) {
    Color s = pos.us(), other = ~s;
    PawnEntry& pawns = probePawnHash(ctx.pawnHash, pos);
    ctx.attackInfo[White] = AttackInfo{};
    ctx.attackInfo[Black] = AttackInfo{};

    PackedScore whiteView = pos.pieceSquareSum + entry.imbalance;
    PackedScore base = (pawns.structureScore[s] - pawns.structureScore[other]) +
                       (s == White ? whiteView : -whiteView) + SideToMoveBonus;
    ctx.termResults[ImbalanceTerm] = s == White ? entry.imbalance : -entry.imbalance;
    int taperedBase = taper(base, entry.phase);

    initAttackInfo(ctx.attackInfo, pos, pawns, &entry);
    evaluatePieces(pos, pawns, ctx.attackInfo, ctx.termResults);
    for (Color c : {White, Black}) {
        ctx.termResults[termSlot(KingTermWhite, c)] = evaluateKing(c, pos, pawns, ctx.attackInfo, entry);
        ctx.termResults[termSlot(PassedTermWhite, c)] = evaluatePassedPawns(c, pos, pawns, ctx.attackInfo);
    }
    ctx.termResults[ThreatTermWhite] = evaluateThreatsWhite(pos, ctx.attackInfo);
    ctx.termResults[ThreatTermBlack] = evaluateThreatsBlack(pos, ctx.attackInfo);

    auto termsOf = [&ctx](Color c) {
        return ctx.termResults[termSlot(KingTermWhite, c)] + ctx.termResults[termSlot(ThreatTermWhite, c)] +
               ctx.termResults[termSlot(PieceTermWhite, c)] + ctx.termResults[termSlot(PassedTermWhite, c)];
    };
    PackedScore terms = termsOf(s) - termsOf(other);
    int mg = mgOf(terms), eg = egOf(terms);
    mg += mg >> 2;  // the middlegame half of the terms weighs 5/4
    // The same blend as taper(), applied to the reweighted halves.
    return taperedBase + ((mg - eg) * entry.phase) / 128 + eg;
}

}  // namespace

const char* evalPathName(EvalPath path) {
    switch (path) {
    case EvalPath::Stalemate: return "king and pawn stalemate";
    case EvalPath::Bitbase: return "bitbase";
    case EvalPath::Pawnless: return "pawnless";
    case EvalPath::Network: return "network";
    case EvalPath::HandCrafted: return "hand-crafted";
    default: return "none";
    }
}

// Above 950 the excess counts half, beyond 1200 a quarter and beyond 1400 an eighth, capped at
// 1600, symmetric in sign. Example: 1500 gives e = 275 and r = 1225, then e2 = 12 and r = 1212.
int compressNetworkScore(int v) {
    int a = std::abs(v);
    if (a <= 950) return v;
    int e = (a - 950) >> 1;
    int r = 950 + e;
    if (r > 1200) {
        int e2 = (e - 250) >> 1;
        r = 1200 + e2;
        if (r > 1400) r = 1400 + ((e2 - 200) >> 1);
    }
    if (r > 1600) r = 1600;
    return v < 0 ? -r : r;
}

// The engine colour's weighted material chooses the contempt: the endgame value at 1400 or less,
// the middlegame value at 3200 or more, and a linear blend between, so 2300 gives the midpoint.
int contemptFor(const EvalContext& ctx, const MaterialEntry& entry) {
    int w = entry.weightedMaterial[ctx.engineColor & 1];
    if (ctx.contemptMg == ctx.contemptEg || w <= 1400) return ctx.contemptEg;
    if (w >= 3200) return ctx.contemptMg;
    return ctx.contemptEg + ((ctx.contemptMg - ctx.contemptEg) * (w - 1400)) / 1800;
}

// Rounds to the nearest multiple of four, with halfway values going away from zero: 5 → 4, 6 → 8,
// -5 → -4, -6 → -8.
int roundToMultipleOfFour(int v) { return (v + (v > 0 ? 2 : 1)) & ~3; }

// A multiplicative hash of the signature keeps its top MaterialCacheBits bits as the slot. A slot
// is recomputed when its filled bit is clear or it holds another signature, so a colliding
// material overwrites the entry in place.
MaterialEntry* getMaterialEntry(EvalContext& ctx, const Position& pos) {
    uint32_t key = materialSignature(pos);
    uint32_t slot = (key * 0x9E3779B1u) >> (32 - MaterialCacheBits);
    MaterialEntry& entry = ctx.materialCache[slot];
    uint64_t& filled = ctx.materialCacheFilled[slot / 64];
    uint64_t bit = uint64_t(1) << (slot % 64);
    if (!(filled & bit) || entry.key != key) {
        computeMaterialEntry(entry, pos, key);
        filled |= bit;
    }
    return &entry;
}

// Only the filled bits are cleared; the stale entries are recomputed on their next lookup.
void clearMaterialCache(EvalContext& ctx) {
    for (uint64_t& filled : ctx.materialCacheFilled) filled = 0;
}

// Looks only at pawn pushes, pawn captures and king moves, so the answer holds only for a side
// with nothing but king and pawns. A double push counts for pawns whose single push lands on
// startRow, and the file masks keep captures from wrapping around the board. The king must be out
// of check and have no free, unattacked square.
bool isKingAndPawnStalemate(const Position& pos) {
    Color us = pos.us();
    Bitboard pawns = pos.piecesOf(us, Pawn);
    Bitboard empty = ~pos.occupied;
    constexpr Bitboard FileA = 0x0101010101010101ULL, FileH = FileA << 7;
    if (pawns) {
        Bitboard single = (us == White ? pawns >> 8 : pawns << 8) & empty;
        Bitboard startRow = us == White ? 0xFFULL << 40 : 0xFFULL << 16;  // the row after the first push
        Bitboard dbl = (us == White ? (single & startRow) >> 8 : (single & startRow) << 8) & empty;
        if (single || dbl) return false;
        Bitboard captures = us == White ? ((pawns & ~FileA) >> 9) | ((pawns & ~FileH) >> 7)
                                        : ((pawns & ~FileA) << 7) | ((pawns & ~FileH) << 9);
        if (captures & pos.colors[~us]) return false;
    }
    Bitboard attacked = us == White ? attackedSquaresByBlack(pos, ~Bitboard(0)) : attackedSquaresByWhite(pos, ~Bitboard(0));
    int k = pos.kingSquare[us];
    if (attacked & squareBit(k)) return false;
    return (kingAttacks[k] & ~pos.colors[us] & ~attacked) == 0;
}

namespace {

// Stalemate, bitbase and pawnless answers return before contempt and rounding. Bitbases are tried
// with fewer than four pawns, when both sides have only pawns or at most four men stand on the
// board; a pawnless position the bitbases do not answer goes to the pawnless scorer.
int unboundedEvaluation(Position& pos, EvalContext& ctx) {
    Color s = pos.us();
    if (hasOnlyKingAndPawns(pos, s) && isKingAndPawnStalemate(pos)) {
        ctx.lastPath = EvalPath::Stalemate;
        return 0;
    }

    int pawnCount = popCount(pos.pieces[Pawn]);
    if (pawnCount < 4) {
        bool onlyPawns = hasOnlyKingAndPawns(pos, White) && hasOnlyKingAndPawns(pos, Black);
        int score;
        if ((onlyPawns || menOnBoard(pos) <= 4) && probeBitbases(pos, s, score)) {
            ctx.lastPath = EvalPath::Bitbase;
            return score;
        }
        if (pawnCount == 0) {
            ctx.lastPath = EvalPath::Pawnless;
            return evaluatePawnless(pos, s);
        }
    }

    MaterialEntry& entry = *getMaterialEntry(ctx, pos);
    int difference = materialOf(pos, White) - materialOf(pos, Black);
    int v;
    // A net index outside positionNets means no network, so the hand-crafted terms score the
    // position.
    const ChessBaseNet* net = entry.netIndex >= 0 && entry.netIndex < int(positionNets.size())
                                  ? positionNets[size_t(entry.netIndex)]
                                  : nullptr;
    // The network scores only positions whose White-minus-Black material gap is below its
    // maxImbalance.
    if (net && std::abs(difference) < net->maxImbalance) {
        ctx.lastPath = EvalPath::Network;
        v = networkScore(pos, ctx, *net, difference);
    } else {
        ctx.lastPath = EvalPath::HandCrafted;
        v = handCraftedScore(pos, ctx, entry);
    }

    int c = contemptFor(ctx, entry);
    // Contempt raises the score when the engine is to move and lowers it otherwise.
    v += s == ctx.engineColor ? c : -c;
    return roundToMultipleOfFour(v);
}

}  // namespace

// Clamping after rounding keeps rounded scores multiples of four, since MaxEvaluation is one.
int evaluate(Position& pos, EvalContext& ctx) {
    return std::clamp(unboundedEvaluation(pos, ctx), -MaxEvaluation, MaxEvaluation);
}
