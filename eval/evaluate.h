// The static evaluation: one entry point that picks the scorer (stalemate
// rule, bitbases, pawnless scorer, a network, or the hand-crafted terms) and
// the per-searcher context that holds its caches.
#pragma once

#include <memory>

#include "chess/types.h"
#include "eval/attack_info.h"
#include "eval/material_table.h"
#include "eval/nets/pawn_structure_net.h"
#include "eval/pawn_hash.h"
#include "eval/term_results.h"

// Which scorer answered an evaluation, for the displays and the developer tool.
enum class EvalPath : uint8_t { None, Stalemate, Bitbase, Pawnless, Network, HandCrafted };

// Every score evaluate returns lies within this bound, far from the mate
// scores: neither contempt nor a board full of promoted queens reads as a mate.
constexpr int MaxEvaluation = 8000;
static_assert(MaxEvaluation % 4 == 0 && MaxEvaluation < MateRangeScore);

constexpr int MaterialCacheBits = 8;
constexpr int MaterialCacheSize = 1 << MaterialCacheBits;

struct EvalContext {
    PawnNetCache pawnNetCache;
    const PawnStructureNet* pawnNet = nullptr;
    PawnHash pawnHash;
    AttackInfo attackInfo[2] = {};
    // The current ply's accumulator of the chosen network, or null.
    int16_t* accumulator = nullptr;
    // Entries for the materials a search moves between (captures and their
    // recaptures), direct-mapped by signature; a fresh context holds none. An
    // entry names the network chosen when it was made, so the cache is emptied
    // before every search (networks are loaded only while no search runs).
    MaterialEntry materialCache[MaterialCacheSize] = {};
    uint64_t materialCacheFilled[MaterialCacheSize / 64] = {};  // one bit per slot
    int32_t contemptMg = 0;
    int32_t contemptEg = 0;
    TermResults termResults = {};
    uint8_t engineColor = White;
    EvalPath lastPath = EvalPath::None;
};

int evaluate(Position& pos, EvalContext& ctx);
MaterialEntry* getMaterialEntry(EvalContext& ctx, const Position& pos);
void clearMaterialCache(EvalContext& ctx);
bool isKingAndPawnStalemate(const Position& pos);

// The pieces of the evaluation's arithmetic, exposed for the display and tests.
const char* evalPathName(EvalPath path);
int compressNetworkScore(int v);
int contemptFor(const EvalContext& ctx, const MaterialEntry& entry);
int roundToMultipleOfFour(int v);
