// The pawn-structure net ("GeneralPawn"): pawns, kings, castling rights and a
// summary of the pieces condensed into 14 values per perspective, which the
// general net adds into its hidden layer; and the per-searcher cache of those
// values, keyed by what they depend on.
#pragma once

#include <memory>

#include "eval/nets/sym_nets.h"

class PawnStructureNet : public SymNet {
public:
    static constexpr uint32_t SummaryOwn = 192;
    static constexpr uint32_t SummaryOther = 202;
    static constexpr uint32_t InputCount = 212;

    PawnStructureNet();
    uint32_t setupTopology() override;
    // Never chosen for a position and never given an accumulator of its own.
    bool isApplicable(const Position&) const override { return true; }
    void refreshAccumulator(const Position&, int16_t*) const override {}
    void collectFeatures(const Position& pos, FeatureLists& lists) const override;

    // The 14 outputs of both perspectives, computed from scratch.
    void computeOutputs(const Position& pos, int16_t outputs[2][PawnNetOutputs]) const;
};

struct alignas(64) PawnNetCacheEntry {
    int16_t outputs[2][PawnNetOutputs];  // White's perspective, then Black's
    uint32_t check;                      // high 32 bits of the key
    uint8_t unused[4];
};
static_assert(sizeof(PawnNetCacheEntry) == 64);

// One per evaluation context. Zero-filled when created; its pages cost memory
// only once written, so a context whose nets never ask for it stays small.
struct PawnNetCache {
    static constexpr uint32_t Size = 65536;
    static constexpr uint32_t Mask = Size - 1;
    struct ReleasePages {
        void operator()(PawnNetCacheEntry* entries) const;
    };
    std::unique_ptr<PawnNetCacheEntry[], ReleasePages> entries;

    PawnNetCache();
    // Every entry back to zero.
    void clear();
};

// Castling rights, pawns and kings, material signature (which carries the
// bishops' square colours); not the side to move or other piece squares.
uint64_t pawnNetCacheKey(const Position& pos);
// The entry holding the position's outputs, filled from pawnNet on a miss.
const PawnNetCacheEntry& probePawnNetCache(PawnNetCache& cache, const PawnStructureNet& pawnNet, const Position& pos);
