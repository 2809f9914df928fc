// The per-searcher pawn hash: facts that depend only on the pawns (and, for the
// king-shelter cache, the king square and castling rights), computed once per
// pawn-and-king structure and kept until the slot is overwritten.
#pragma once

#include <cstdint>

#include "chess/position.h"

// Per colour: the shelter and back-rank pattern cached under (own rights x 64 + king square).
struct KingCache {
    uint16_t key;
    int16_t shelter;
    int16_t pattern;
    int16_t spare;
};

struct PawnEntry {
    uint32_t check;                 // high 32 bits of the pawn-and-king key
    PackedScore structureScore[2];  // each colour's pawn-structure value, from its own view
    Bitboard blockedPawns;          // pawns with a pawn directly in front, plus weak pawns marked blocked
    Bitboard openFiles;
    Bitboard passedPawns[2];        // passed pawns plus the reported candidates and lever passers
    Bitboard safeSquares[2];        // outposts for each colour's pieces
    KingCache kingCache[2];
    uint32_t openFileCount;
};

constexpr uint32_t PawnHashSize = 65536;

// 64-byte aligned, zero-filled table; always-replace slots.
class PawnHash {
public:
    PawnHash();
    ~PawnHash();
    PawnHash(const PawnHash&) = delete;
    PawnHash& operator=(const PawnHash&) = delete;

    PawnEntry& slotFor(uint64_t pawnKingHash) { return entries[pawnKingHash & mask]; }
    static bool matches(const PawnEntry& entry, uint64_t pawnKingHash) {
        return entry.check == uint32_t(pawnKingHash >> 32);
    }
    void clear();

    uint32_t size = PawnHashSize;
    uint32_t mask = PawnHashSize - 1;
    PawnEntry* entries = nullptr;
};

// Asks for the slot's cache lines ahead of a probe.
inline void prefetchPawnEntry(const PawnHash& hash, uint64_t pawnKingHash) {
    const char* slot = reinterpret_cast<const char*>(&hash.entries[pawnKingHash & hash.mask]);
    __builtin_prefetch(slot);
    __builtin_prefetch(slot + sizeof(PawnEntry) - 1);
}

// Starts a fresh entry for the position's pawns: key, open files, plain passed
// pawns and pawns blocked by a pawn. The king caches match no key afterwards.
void clearPawnEntry(PawnEntry& entry, const Position& pos);
