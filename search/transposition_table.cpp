// Transposition table: allocation, probing, slot choice, the store/merge rule and
// the cutoff test.
#include "search/transposition_table.h"

#include <cstring>
#include <new>

#include "common/run_mode.h"

namespace {

constexpr int StoredMateThreshold = TTMateRangeScore;
constexpr int MateBound = MateRangeScore;

uint8_t packFlags(uint8_t flagBits, int bound) { return uint8_t((flagBits & 0x1F) << 2 | bound); }

int boundOf(int score, int alpha, int beta) {
    if (score <= alpha) return UpperBound;
    if (score >= beta) return LowerBound;
    return Exact;
}

// Mate scores are kept as distances from the node, so that the same entry serves
// the position wherever it occurs in the tree.
int toStoredScore(int score, int ply) {
    if (score > StoredMateThreshold) return score + ply;
    if (score < -StoredMateThreshold) return score - ply;
    return score;
}

int fromStoredScore(int stored, int ply) {
    if (stored > StoredMateThreshold) return stored - ply;
    if (stored < -StoredMateThreshold) return stored + ply;
    return stored;
}

// The table's depth byte keeps -127 for placeholders; real depths stay above it.
int clampStoredDepth(int depth) { return depth > 127 ? 127 : depth < -126 ? -126 : depth; }

void writeWhole(TTEntry& e, uint32_t key24, uint32_t generation, int score, int staticEval, Move move, int depth,
                uint8_t flags, int bound) {
    uint8_t bits = uint8_t(flags & ~ProvenMate);
    if (isProvenMate(score, depth, bound)) bits |= ProvenMate;
    // The check word goes first, so that a reader comparing keys sees the slot change hands early.
    e.check = (generation & 0xFF) << 24 | key24;
    e.score = int16_t(score);
    e.staticEval = int16_t(staticEval);
    e.move = move;
    e.depth = int8_t(depth);
    e.flags = packFlags(bits, bound);
}

// The merge rule's "keep": only the generation is refreshed, and a missing move
// or static evaluation filled in.
void keepEntry(TTEntry& e, uint32_t generation, Move move, int depth, int bound, int staticEval) {
    refreshTTGeneration(e, generation);
    if (!isRealMove(Move(e.move)) && isRealMove(move) && (depth >= int(e.depth) - 2 || bound == Exact)) e.move = move;
    if (int(e.staticEval) == NoScore) e.staticEval = int16_t(staticEval);
}

bool shallowerResultIsKept(const TTEntry& e, int depth, int bound, int score, uint32_t generation) {
    int oldDepth = e.depth;
    if (depth >= oldDepth) return false;
    int oldBound = entryBound(e), oldScore = e.score;
    if (depth < 0 || bound == Exact) return true;
    if (bound == LowerBound && oldBound == LowerBound && oldScore > score) return true;
    if (bound == UpperBound && oldBound == UpperBound && oldScore < score) return true;
    return depth < oldDepth - 4 && entryGeneration(e) == int(generation & 0xFF) && !isProvenMate(score, depth, bound);
}

}  // namespace

TranspositionTable::~TranspositionTable() { delete[] buckets; }

uint64_t ttBucketCountFor(uint64_t bytes) {
    uint64_t fitting = bytes / 64;
    if (fitting < (uint64_t(1) << 8)) return 128;
    int k = 63 - __builtin_clzll(fitting);
    if (k > 32) k = 32;
    return uint64_t(1) << k;
}

TTBucket* allocateTTBuckets(uint64_t count) {
    // Value-initialised: every entry starts empty (all fields zero).
    return new (std::nothrow) TTBucket[count]();
}

bool replaceTTBuckets(TranspositionTable& table, TTBucket* fresh, uint64_t count) {
    if (!fresh) return false;
    delete[] table.buckets;
    table.buckets = fresh;
    table.mask = count - 1;
    table.sizeBytes = count * sizeof(TTBucket);
    return true;
}

bool resizeTT(TranspositionTable& table, uint64_t bytes) {
    uint64_t count = ttBucketCountFor(bytes);
    if (replaceTTBuckets(table, allocateTTBuckets(count), count)) return true;
    postStatusMessage("Not enough memory for a hash table of " + std::to_string((count * 64) >> 20) +
                      " MB; the table keeps its size");
    return false;
}

void clearTT(TranspositionTable& table) {
    if (!table.buckets) return;
    // An empty entry is all zero bytes (each field is a lock-free atomic of its
    // own width, as the entry's size shows), and no thread touches the table
    // while it is cleared: one bulk clear instead of field by field, which took
    // three times as long at 256 MB.
    std::memset(static_cast<void*>(table.buckets), 0, table.sizeBytes);
}

TTEntry* probeTT(const TranspositionTable& table, uint64_t key) {
    if (!table.buckets) return nullptr;
    TTBucket& bucket = table.buckets[key & table.mask];
    uint32_t key24 = ttKey24(key);
    for (TTEntry& e : bucket.entries)
        if (entryKey24(e) == key24) return &e;
    return nullptr;
}

TTEntry* chooseTTSlot(TTBucket& bucket, uint32_t key24, uint32_t generation) {
    for (TTEntry& e : bucket.entries) {
        uint32_t k = entryKey24(e);
        if (k == key24 || k == 0) return &e;
    }
    int gen = int(generation & 0xFF);
    TTEntry* best = &bucket.entries[0];
    int bestValue = 0;
    for (int i = 0; i < TTBucketEntries; i++) {
        TTEntry& e = bucket.entries[i];
        int age = gen - entryGeneration(e);
        if (age < 0) age = -age;
        int value = (age < 3 ? 4 * age : 3000) - int(e.depth);
        if (entryBound(e) == Exact) value -= 4;
        if (hasTTFlag(e, ProvenMate)) value -= 2;
        if (i == 0 || value > bestValue) {
            best = &e;
            bestValue = value;
        }
    }
    return best;
}

void writeTTPlaceholder(TTEntry& e, uint64_t key, uint32_t generation) {
    e.check = (generation & 0xFF) << 24 | ttKey24(key);
    e.score = 0;
    e.staticEval = int16_t(NoScore);
    e.move = NullMove;
    e.depth = int8_t(ReservedDepth);
    e.flags = NoValue;
}

TTEntry* reserveTTEntry(TranspositionTable& table, uint64_t key) {
    if (!table.buckets) return nullptr;
    uint32_t generation = table.generation;
    TTEntry* e = chooseTTSlot(table.buckets[key & table.mask], ttKey24(key), generation);
    writeTTPlaceholder(*e, key, generation);
    return e;
}

void storeTTEntry(TTEntry* entry, uint64_t key, int16_t alpha, int16_t beta, Move move, int32_t score, int32_t depth,
                  int32_t ply, uint32_t generation, int32_t staticEval, uint8_t flags) {
    if (!entry) return;
    TTEntry& e = *entry;
    depth = clampStoredDepth(depth);
    int bound = boundOf(score, alpha, beta);
    int s = toStoredScore(score, ply);
    uint32_t key24 = ttKey24(key);

    if (entryKey24(e) != key24) {
        writeWhole(e, key24, generation, s, staticEval, move, depth, flags, bound);
        return;
    }

    int oldScore = e.score;
    int oldBound = entryBound(e);
    if (hasTTFlag(e, ProvenMate)) {
        bool lessExtreme = (oldScore < -MateBound && s > oldScore) || (oldScore > MateBound && s < oldScore);
        if (lessExtreme) {
            if (bound != Exact && oldBound == Exact) {
                keepEntry(e, generation, move, depth, bound, staticEval);
                return;
            }
            s = oldScore;
        }
    }
    if (shallowerResultIsKept(e, depth, bound, s, generation)) {
        keepEntry(e, generation, move, depth, bound, staticEval);
        return;
    }
    Move oldMove = e.move;
    if (!isRealMove(move) && isRealMove(oldMove) && (int(e.depth) >= depth - 1 || oldBound == Exact)) move = oldMove;
    if (staticEval == NoScore) staticEval = e.staticEval;
    writeWhole(e, key24, generation, s, staticEval, move, depth, flags, bound);
}

bool ttCutoff(const TTEntry* entry, int16_t alpha, int16_t beta, int32_t depth, int32_t ply, int& score) {
    const TTEntry& e = *entry;
    score = fromStoredScore(e.score, ply);
    int entryDepth = e.depth;
    switch (entryBound(e)) {
    case UpperBound:
        if (score <= alpha && (entryDepth >= depth || score <= -8998)) return true;
        break;
    case LowerBound:
        if (score >= beta && (entryDepth >= depth || score >= 8998)) return true;
        break;
    case Exact:
        if (entryDepth >= depth) return true;
        break;
    default: break;
    }
    return hasTTFlag(e, ProvenMate) && entryDepth > depth;
}

bool isProvenMate(int score, int depth, int bound) {
    // Arithmetic shifts round toward minus infinity, also for the negative depths of the quiescence search.
    int horizon = depth + (depth >> 1) + (depth >> 2) + 2;
    int distance = MateScore - (score < 0 ? -score : score);
    if (distance > horizon) return false;
    switch (bound) {
    case UpperBound: return score < -MateBound;
    case LowerBound: return score > MateBound;
    case Exact: return score > MateBound || score < -MateBound;
    default: return false;
    }
}
