// The UCI "info" lines: the principal variations with their scores and bounds,
// and the line that names the root move being searched.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chess/attacks.h"
#include "chess/make_move.h"
#include "chess/move_text.h"
#include "search/engine_state.h"
#include "engine/hash_size.h"
#include "engine/protocol_output.h"
#include "engine/uci/uci.h"
#include "search/search_thread.h"

namespace {

constexpr int LateGamePly = 80;
constexpr uint32_t FailHigh = 1;
constexpr uint32_t FailLow = 2;

// The returned text carries its own trailing blank; an exact score (any bound other than the two
// codes) adds nothing.
const char* boundText(uint32_t bound) {
    return bound == FailHigh ? "lowerbound " : bound == FailLow ? "upperbound " : "";
}

// Hundredths of a second, as the lines count them.
uint32_t elapsedHundredths(uint64_t elapsedMs) { return uint32_t(std::trunc(0.1f * float(elapsedMs))); }

// A worked case: 50000 nodes in 25 hundredths gives 50000 * 100 / 25 = 200000. Under 10 ms the
// hundredths are 0 and the rate is reported as 0 rather than divided by zero.
uint64_t nodesPerSecond(uint64_t nodes, uint32_t hundredths) {
    return hundredths == 0 ? 0 : uint64_t(double(nodes) * 100.0 / double(hundredths));
}

// Output longer than 511 characters is cut by snprintf, and the buffer stays terminated.
std::string format(const char* pattern, auto... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

}  // namespace

std::string uciScoreText(int score, int gamePly) {
    // Past ply 80, scores within 2 centipawns of zero are shown as a dead draw.
    if (std::abs(score) <= 2 && gamePly > LateGamePly) score = 0;
    if (std::abs(score) > MateRangeScore) {
        // Scores beyond MateRangeScore count their distance from InfiniteScore in plies and halve
        // it. For example, InfiniteScore - 5 gives mate 2, and the losing side gets the negative
        // count.
        int n = (InfiniteScore - std::abs(score)) / 2;
        return format("mate %d", score > 0 ? n : -n);
    }
    return format("cp %d", score);
}

// Walks the moves on a copy of the root and checks each one for legality before converting it. A
// null move or an illegal move ends the text, and a move that is not real ends it with one blank.
std::string uciPvText(const Position& root, const Move* moves, int length, uint32_t bound, bool chess960Flag) {
    std::string text;
    Position pos = root;
    for (int i = 0; i < length; i++) {
        Move move = moves[i];
        if (move == NullMove) break;
        if (!isRealMove(move)) {
            text += ' ';
            break;
        }
        if (!isMoveLegal(pos, move, true, KindAny)) break;
        char coordinate[MoveTextSize];
        moveToCoordinateText(coordinate, move, pos, chess960Flag);
        text += coordinate;
        text += ' ';
        // The break comes before makeMove: a fail-high line shows only its first move, a fail-low
        // line only its first two.
        if ((bound == FailHigh && i == 0) || (bound == FailLow && i == 1)) break;
        makeMove(pos, move);
    }
    return text;
}

std::string formatUciInfo(const SearchThread& thread, uint64_t nodes, uint64_t tbHits, uint32_t bound,
                          bool currMoveOnly, const UciInfoContext& context) {
    // Time is rounded down to hundredths and back, so it is always a multiple of 10: 1234 ms
    // becomes 123, then 1230.
    uint32_t hundredths = elapsedHundredths(context.elapsedMs);
    uint32_t timeMs = hundredths * 10;
    uint64_t nps = nodesPerSecond(nodes, hundredths);
    if (currMoveOnly) {
        char move[MoveTextSize];
        moveToCoordinateText(move, thread.currMove, thread.rootPosition, context.chess960);
        return format("info depth %d currmove %s currmovenumber %d time %u nodes %" PRIu64 " nps %" PRIu64
                      " hashfull %d\n",
                      thread.depth, move, thread.currMoveNumber, timeMs, nodes, nps, context.hashFull);
    }
    std::string text;
    int lines = context.lineCount < 1 ? 1 : context.lineCount > MaxPvLines ? MaxPvLines : context.lineCount;
    for (int l = 0; l < lines; l++) {
        const PvLine& line = thread.pvLines[l];
        // Skipped slots leave gaps, because multipv is numbered by slot (l + 1), not by lines
        // printed.
        if (!lineHoldsMove(line)) continue;
        // Only the line currently being searched carries the bound.
        uint32_t lineBound = l == thread.pvIndex ? bound : 0;
        int length = int(line.pv.length > uint32_t(MaxPvMoves) ? MaxPvMoves : line.pv.length);
        std::string pv = uciPvText(thread.rootPosition, line.pv.moves, length, lineBound, context.chess960);
        std::string score = uciScoreText(line.score, context.gamePly);
        size_t blank = score.find(' ');
        int depthShown = thread.depth - 1 + (l <= thread.pvIndex ? 1 : 0);
        // The score text is split at its blank into its kind ("cp" or "mate") and its number.
        text += format("info multipv %d depth %d seldepth %d score %s %s %s", l + 1, depthShown, thread.selDepth,
                       score.substr(0, blank).c_str(), score.substr(blank + 1).c_str(), boundText(lineBound));
        text += format(" time %u nodes %" PRIu64 " nps %" PRIu64 " tbhits %" PRIu64 " hashfull %d pv ", timeMs, nodes,
                       nps, tbHits, context.hashFull);
        text += pv;
        text += '\n';
    }
    return text;
}

void uciSendInfo(SearchThread* reporter, uint64_t nodes, uint64_t tbHits, uint32_t bound, bool currMoveOnly) {
    if (!reporter) return;
    const SearchThread& thread = *reporter;
    UciInfoContext context;
    // Elapsed time is counted from this thread's search start, not from when the command arrived.
    context.elapsedMs = nowMs() - thread.searchStartMs;
    // Only the main search thread reports, and it is the engine thread itself,
    // which alone writes the current request: no lock is needed to read it.
    context.lineCount = engine.current.mode == SearchMode::Analyze ? engine.multiPv : 1;
    context.hashFull = hashFull(engine);
    context.gamePly = currentPosition.ply;
    context.chess960 = chess960 != 0;
    writeProtocolText(formatUciInfo(thread, nodes, tbHits, bound, currMoveOnly, context));
}
