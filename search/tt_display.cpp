// The developer's text display of the table entry of one position.
#include <cstdio>

#include "chess/move_text.h"
#include "chess/zobrist.h"
#include "common/run_mode.h"
#include "search/transposition_table.h"

namespace {

// Longest text describeTTEntryText returns; a longer description is cut to this many characters,
// which can drop the flag line of a found entry.
constexpr size_t MaxDisplayLength = 255;

const char* boundText(int bound) {
    switch (bound) {
    case UpperBound: return "Fail Low";
    case LowerBound: return "Fail High";
    case Exact: return "Exact";
    default: return "No Value";
    }
}

// "<=" and ">=" read from White's side, so they swap with Black to move.
const char* boundPrefix(int bound, bool whiteToMove) {
    if (bound == UpperBound) return whiteToMove ? "<= " : ">= ";
    if (bound == LowerBound) return whiteToMove ? ">= " : "<= ";
    return "";
}

// For a miss, counts the bucket's slots whose check word is nonzero (an all-zero slot is empty, as
// after clearTT), then lists every slot's depth, so a claimed but unfilled slot shows the
// placeholder depth -127.
std::string describeMissingEntry(const TTBucket& bucket) {
    int used = 0;
    for (const TTEntry& e : bucket.entries)
        if (uint32_t(e.check) != 0) used++;
    char line[64];
    std::snprintf(line, sizeof line, "Not Found\n(%d / %d in bucket)\n", used, TTBucketEntries);
    std::string text = line;
    for (const TTEntry& e : bucket.entries) {
        std::snprintf(line, sizeof line, "depth = %d \n", int(e.depth));
        text += line;
    }
    return text;
}

// Stored values are negated when Black is to move so that they read from White's side; the score
// is the raw stored one, so a mate score keeps its node-relative form.
std::string describeFoundEntry(const TTEntry& e, const Position& pos) {
    bool whiteToMove = pos.sideToMove == White;
    int sign = whiteToMove ? 1 : -1;
    int bound = entryBound(e);
    Move move = e.move;
    char moveText[MoveTextSize] = "";
    // The move text stays empty unless the stored move fits the position and converts; a failed
    // conversion clears whatever was written.
    if (ttMoveFitsPosition(pos, move) && !moveToText(moveText, move, pos, LongAlgebraic)) moveText[0] = '\0';
    char line[256];
    std::snprintf(line, sizeof line, "Eval: %s%d  \nMove: %s \nDepth: %s\n%s\nAge: %d\nStatic Eval: %d\n",
                  boundPrefix(bound, whiteToMove), sign * int(e.score), moveText, std::to_string(int(e.depth)).c_str(),
                  boundText(bound), entryGeneration(e), sign * int(e.staticEval));
    std::string text = line;
    if (hasTTFlag(e, Singular)) text += "Singular | ";
    if (hasTTFlag(e, Pv)) text += "Pv | ";
    // Only one of the two threat flags is shown, with NoChecks taking precedence.
    if (hasTTFlag(e, NoChecks))
        text += "No Checks | ";
    else if (hasTTFlag(e, NoMateThreat))
        text += "No Mate Threat | ";
    if (hasTTFlag(e, ProvenMate)) text += "Mate\n";
    return text;
}

}  // namespace

std::string describeTTEntryText(const TranspositionTable& table, const Position& pos) {
    if (!table.buckets) return std::string();
    // The key is rebuilt from board, side to move, en-passant square and castling rights, then
    // looked up with the search's own probe.
    uint64_t key = computeHash(pos.board, pos.sideToMove, pos.enPassant, pos.castlingRights);
    const TTEntry* e = probeTT(table, key);
    // On a miss, the bucket the key maps to is described instead.
    std::string text = e ? describeFoundEntry(*e, pos) : describeMissingEntry(table.buckets[key & table.mask]);
    if (text.size() > MaxDisplayLength) text.resize(MaxDisplayLength);
    return text;
}

void describeTTEntry(const TranspositionTable& table, const Position& pos) {
    postStatusMessage(describeTTEntryText(table, pos));
}
