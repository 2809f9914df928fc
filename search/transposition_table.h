// The transposition table shared by every search thread: 64-byte buckets of five
// 12-byte entries, slot choice, the store/merge rule, the cutoff and proven-mate
// tests, and the developer's text display of one entry.
//
// The threads share the table without locks. Each field of an entry is a relaxed
// atomic of its own width, so readers may see fields from different writes (the
// 24-bit key check and the legality test of the move are the only guards), but
// no access is a data race.
#pragma once

#include <cstdint>
#include <string>

#include "chess/position.h"
#include "search/relaxed_atomic.h"

enum TTBound : uint8_t { UpperBound = 0, LowerBound = 1, Exact = 2, NoValue = 3 };

// Flag values as passed to storeTTEntry; the entry keeps them shifted left by 2.
enum TTFlag : uint8_t { Singular = 1, Pv = 2, NoMateThreat = 4, NoChecks = 8, ProvenMate = 16 };

// Scores beyond this are stored relative to the node instead of the root.
constexpr int TTMateRangeScore = 9000;
// Depth of a slot that has been claimed but holds no result yet.
constexpr int ReservedDepth = -127;
constexpr int TTBucketEntries = 5;

struct TTEntry {
    RelaxedAtomic<uint32_t> check;  // bits 0-23: key bits 40-63; bits 24-31: generation
    RelaxedAtomic<int16_t> score;
    RelaxedAtomic<int16_t> staticEval;
    RelaxedAtomic<uint16_t> move;
    RelaxedAtomic<int8_t> depth;
    RelaxedAtomic<uint8_t> flags;  // bits 0-1 bound, bits 2-6 flag bits
};

struct alignas(64) TTBucket {
    TTEntry entries[TTBucketEntries];
};

static_assert(sizeof(TTEntry) == 12, "a table entry is 12 bytes");
static_assert(sizeof(TTBucket) == 64, "a bucket fills one cache line");

struct TranspositionTable {
    TTBucket* buckets = nullptr;
    uint64_t mask = 0;
    uint64_t sizeBytes = 0;
    RelaxedAtomic<uint8_t> generation;

    TranspositionTable() = default;
    ~TranspositionTable();
    TranspositionTable(const TranspositionTable&) = delete;
    TranspositionTable& operator=(const TranspositionTable&) = delete;
};

constexpr uint32_t ttKey24(uint64_t key) { return uint32_t(key >> 40); }
inline uint32_t entryKey24(const TTEntry& e) { return uint32_t(e.check) & 0xFFFFFF; }
inline int entryGeneration(const TTEntry& e) { return int(uint32_t(e.check) >> 24); }
inline int entryBound(const TTEntry& e) { return uint8_t(e.flags) & 3; }
inline int entryFlagBits(const TTEntry& e) { return uint8_t(e.flags) >> 2; }
inline bool hasTTFlag(const TTEntry& e, TTFlag f) { return (entryFlagBits(e) & f) != 0; }
inline void refreshTTGeneration(TTEntry& e, uint32_t generation) {
    e.check = (uint32_t(e.check) & 0xFFFFFF) | (generation & 0xFF) << 24;
}

// Bucket count for a size in bytes: the largest 2^k (8 <= k <= 32) that fits,
// 128 when not even 256 buckets fit.
uint64_t ttBucketCountFor(uint64_t bytes);
// A zero-filled, 64-aligned bucket array, or null when it cannot be allocated.
TTBucket* allocateTTBuckets(uint64_t count);
// Installs a fresh array and frees the old one; a null array leaves the table
// as it was and answers false.
bool replaceTTBuckets(TranspositionTable& table, TTBucket* fresh, uint64_t count);
// Resizes while no search runs. The new array is allocated before the old one
// is freed; when that fails, the old table stays, a message says so, and the
// answer is false. The generation is kept.
bool resizeTT(TranspositionTable& table, uint64_t bytes);
// Empties every entry (used while no search runs).
void clearTT(TranspositionTable& table);

TTEntry* probeTT(const TranspositionTable& table, uint64_t key);
TTEntry* chooseTTSlot(TTBucket& bucket, uint32_t key24, uint32_t generation);
// Claims a slot for a position that missed and writes the placeholder.
TTEntry* reserveTTEntry(TranspositionTable& table, uint64_t key);
void writeTTPlaceholder(TTEntry& entry, uint64_t key, uint32_t generation);
void storeTTEntry(TTEntry* entry, uint64_t key, int16_t alpha, int16_t beta, Move move, int32_t score, int32_t depth,
                  int32_t ply, uint32_t generation, int32_t staticEval, uint8_t flags);
bool ttCutoff(const TTEntry* entry, int16_t alpha, int16_t beta, int32_t depth, int32_t ply, int& score);
bool isProvenMate(int score, int depth, int bound);

// A stored move is never trusted: before it feeds a history table (whose rows
// are indexed by the moving piece) it must at least be a real move whose
// from-square holds a piece of the side to move. Playing it still needs the
// full legality test.
inline bool ttMoveFitsPosition(const Position& pos, Move move) {
    if (!isRealMove(move)) return false;
    PieceCode mover = pos.board[moveFrom(move)];
    return mover != EmptySquare && colorOf(mover) == pos.us();
}

// The developer display of the entry of a position: the text, and the command
// that shows it as the status message (graphical mode only).
std::string describeTTEntryText(const TranspositionTable& table, const Position& pos);
void describeTTEntry(const TranspositionTable& table, const Position& pos);
