// Helpers for the hand-crafted evaluation tests: parameter tables initialised
// once, a material entry without the network registry, and every hand-crafted
// term of a position computed the way the evaluation entry runs them.
#pragma once

#include <cstring>

#include "chess/test_setup.h"
#include "eval/attack_info.h"
#include "eval/eval_params.h"
#include "eval/king_safety.h"
#include "eval/material_table.h"
#include "eval/pawn_eval.h"
#include "eval/pawn_sets.h"
#include "eval/pieces_threats.h"

inline void initEvalOnce() {
    static bool done = [] {
        initChessOnce();
        initEvalParams();
        return true;
    }();
    (void)done;
}

// Only the fields the hand-crafted terms read.
inline MaterialEntry materialFor(const Position& pos) {
    MaterialEntry m{};
    for (Color c : {White, Black}) m.weightedMaterial[c] = nonPawnMaterialOf(pos, c) + 410 * queenCountOf(pos, c);
    return m;
}

// Per colour, each from that colour's view.
struct HandTerms {
    PackedScore structure[2];
    PackedScore pieces[2];
    PackedScore king[2];
    PackedScore passed[2];
    PackedScore threats[2];

    PackedScore whiteView() const {
        PackedScore v = 0;
        for (int c = 0; c < 2; c++) {
            PackedScore sum = structure[c] + pieces[c] + king[c] + passed[c] + threats[c];
            v += c == White ? sum : -sum;
        }
        return v;
    }
};

// The terms in the evaluation's order, with the given pawn entry.
inline HandTerms runTerms(const Position& pos, PawnEntry& entry, AttackInfo (&info)[2]) {
    HandTerms t{};
    MaterialEntry material = materialFor(pos);
    std::memset(info, 0, sizeof info);
    initAttackInfo(info, pos, entry, &material);
    TermResults results{};
    evaluatePieces(pos, entry, info, results);
    for (Color c : {White, Black}) {
        t.king[c] = evaluateKing(c, pos, entry, info, material);
        t.passed[c] = evaluatePassedPawns(c, pos, entry, info);
    }
    t.threats[White] = evaluateThreatsWhite(pos, info);
    t.threats[Black] = evaluateThreatsBlack(pos, info);
    for (Color c : {White, Black}) {
        t.structure[c] = entry.structureScore[c];
        t.pieces[c] = results[int(PieceTermWhite) + int(c)];
    }
    return t;
}

inline HandTerms runTerms(const Position& pos, PawnHash& hash) {
    AttackInfo info[2];
    return runTerms(pos, probePawnHash(hash, pos), info);
}

// A pawn entry built from scratch, outside any hash.
inline PawnEntry freshPawnEntry(const Position& pos) {
    PawnEntry entry;
    clearPawnEntry(entry, pos);
    Bitboard extra[2] = {0, 0};
    evaluatePawnsWhite(pos, entry, extra);
    evaluatePawnsBlack(pos, entry, extra);
    entry.passedPawns[White] |= extra[White];
    entry.passedPawns[Black] |= extra[Black];
    return entry;
}

// The square named like "e4".
constexpr int sq(const char* name) { return makeSquare(name[0] - 'a', '8' - name[1]); }
