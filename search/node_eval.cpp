// Accumulator hand-over between plies.
#include "search/node_eval.h"

#include <cstring>

#include "chess/make_move.h"
#include "chess/zobrist.h"
#include "eval/nets/net_registry.h"

namespace {

const ChessBaseNet* netAt(int index) {
    return index >= 0 && index < int(positionNets.size()) ? positionNets[size_t(index)] : nullptr;
}

void prefetchBucket(const SearchThread& thread, uint64_t key) {
    if (thread.tt && thread.tt->buckets && thread.useTT) __builtin_prefetch(&thread.tt->buckets[key & thread.tt->mask]);
}

}  // namespace

void makeMoveWithNet(Position& pos, const Position& before, Move move, SearchThread& thread, int ply,
                     Bitboard checkers) {
    PrefetchTable prefetch{nullptr, 0};
    const PrefetchTable* table = nullptr;
    if (thread.tt && thread.tt->buckets && thread.useTT) {
        prefetch = PrefetchTable{thread.tt->buckets, thread.tt->mask};
        table = &prefetch;
    }
    doMove(pos, move, checkers, table);
    // A new pawn-and-king structure is most often missing from the cache; the
    // child's evaluation reads its pawn entry after the table probe.
    if (pos.pawnKingHash != before.pawnKingHash) prefetchPawnEntry(evalContextOf(thread).pawnHash, pos.pawnKingHash);

    PlyState& parent = thread.plyState(ply);
    PlyState& child = thread.plyState(ply + 1);
    // Without a loaded position net every material entry names no net (-1).
    if (!thread.positionNetLoaded) {
        child.netIndex = -1;
        return;
    }
    // A move that takes nothing and promotes nothing keeps the material, and so
    // the network of a parent that has one chosen.
    bool sameMaterial = pos.material[White] == before.material[White] && pos.material[Black] == before.material[Black];
    child.netIndex = sameMaterial && parent.netIndex != NetNeverComputed
                         ? parent.netIndex
                         : getMaterialEntry(evalContextOf(thread), pos)->netIndex;
    const ChessBaseNet* net = netAt(child.netIndex);
    if (!net) return;
    if (parent.netIndex == child.netIndex) {
        std::memcpy(child.accumulator, parent.accumulator, sizeof(int16_t) * size_t(child.accumulatorWidth));
        net->updateAccumulator(move, before, child.accumulator, pos);
    } else {
        net->refreshAccumulator(pos, child.accumulator);
    }
}

void makeNullMoveWithNet(Position& pos, SearchThread& thread, int ply) {
    pos.hash ^= zobrist.sideKey;
    pos.ply++;
    pos.sideToMove ^= 1;
    if (pos.enPassant < NoSquare) {
        pos.hash ^= zobrist.enPassantKeys[pos.enPassant];
        pos.enPassant = NoSquare;
    }
    prefetchBucket(thread, pos.hash);

    PlyState& parent = thread.plyState(ply);
    PlyState& child = thread.plyState(ply + 1);
    child.netIndex = parent.netIndex;
    const ChessBaseNet* net = netAt(parent.netIndex);
    if (!net) return;
    std::memcpy(child.accumulator, parent.accumulator, sizeof(int16_t) * size_t(child.accumulatorWidth));
    net->toggleSideToMove(pos.sideToMove == Black, child.accumulator);
}
