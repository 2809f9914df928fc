// The move classification display: the legal moves of the position on the
// board counted by kind (captures, good captures, checks, mates, threats by
// level, unsafe moves), with arrows for good captures, threats and the mate
// in one, and the repetitions of the position in the game.
#include <cstdio>

#include "chess/attacks.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "gui/board_view.h"
#include "gui/developer_displays.h"
#include "gui/engine_results.h"
#include "gui/main_window.h"
#include "search/classify_move.h"
#include "search/exchange.h"
#include "search/mate_tests.h"
#include "search/threat_level.h"

namespace {

constexpr GuiColor GoodCaptureArrow = 0xFF0088;
constexpr GuiColor ThreatArrow = 0x8800EE;
constexpr GuiColor StrongThreatArrow = 0xFF00FF;
constexpr GuiColor MateArrow = 0x0088FF;
// Exchange margins: a capture is good at 96 or more, and a move is unsafe below -17.
constexpr int GoodCaptureMargin = 96;
constexpr int UnsafeMargin = -17;
constexpr int MateThreatLevel = 5;

struct MoveCounts {
    int moves = 0, captures = 0, good = 0, checks = 0, mates = 0, threats = 0, unsafe = 0;
    // Counts indexed by threat level, 0 to MateThreatLevel.
    int levels[MateThreatLevel + 1] = {};
};

struct ClassifiedMove {
    Move move;
    int level;
    bool safe;
    bool givesCheck;
};

// The repetitions of the position among the game's earlier positions with
// the same side to move since the last irreversible move.
int repetitionCount(const Position& pos) {
    // Checks every second earlier ply, back to the last irreversible move, clamped at 0, and only
    // within the recorded keys. For example, at ply 20 with a clock of 6, plies 18, 16 and 14 are
    // checked.
    int count = 0;
    int last = pos.ply - pos.halfMoveClock < 0 ? 0 : pos.ply - pos.halfMoveClock;
    for (int ply = pos.ply - 2; ply >= last; ply -= 2)
        if (ply < recordedKeyCount(currentGame.plyCount) && currentGame.keyHistory[ply] == pos.hash) count++;
    return count;
}

// With the turn passed back, the mover would have a mating check.
bool threatensMate(const Position& pos, Move move) {
    Position after = pos;
    // The null move gives the mover the turn again, so a mating check then found is a threat of
    // the move just made.
    makeMove(after, move);
    makeNullMove(after);
    Move mate = NullMove;
    return findMatingCheck(after, mate, computeCheckSquares(after, after.us()));
}

int countChecks(const Position& pos, const CheckSquares& squares) {
    MoveList list;
    // Targets are every square not holding one of the mover's own pieces, so both quiet checks and
    // capturing checks count.
    if (pos.us() == White)
        generateChecksWhite(pos, list, ~pos.colors[White], squares, true);
    else
        generateChecksBlack(pos, list, ~pos.colors[Black], squares, true);
    return list.count;
}

void arrow(Move move, GuiColor color) {
    if (interfaceVisible()) drawArrow(move, color, "");
}

}  // namespace

std::string moveInfoText() {
    Position pos = currentPosition;
    Color us = pos.us();
    Bitboard checkers = checkersOf(pos);
    bool inCheck = checkers != 0;
    MoveList list;
    generatePseudoLegalMoves(pos, list);
    CheckSquares squares = computeCheckSquares(pos, us);
    MoveCounts counts;
    // Checks are counted only when not in check.
    if (!inCheck) counts.checks = countChecks(pos, squares);
    if (interfaceVisible()) {
        // Old arrows are removed before any of this call's arrows are drawn.
        clearArrows();
        redrawBoard();
    }
    ClassifiedMove legal[MaxMoves];
    int legalCount = 0;
    for (int i = 0; i < list.count; i++) {
        Move move = list.moves[i];
        // The generator's moves are pseudo-legal; those leaving the king attacked are dropped, and
        // only the rest are counted.
        if (leavesKingInCheck(pos, move)) continue;
        counts.moves++;
        int to = moveTo(move);
        bool capture = pos.board[to] != EmptySquare;
        if (capture) counts.captures++;
        MoveInfo info{};
        classifyMove(info, move, pos, us, squares, false, false);
        int level = moveThreatLevel(pos, move, info);
        // A negative level counts nowhere; levels 2 and up count as threats.
        if (level >= 0) counts.levels[level]++;
        if (level >= 2) counts.threats++;
        bool safe = seeAtLeast(pos, move, UnsafeMargin);
        if (!safe) counts.unsafe++;
        // A good capture must take an opposing piece and keep at least 96 by exchange.
        if (capture && (pos.colors[~us] & squareBit(to)) && seeAtLeast(pos, move, GoodCaptureMargin)) {
            counts.good++;
            arrow(move, GoodCaptureArrow);
        }
        legal[legalCount++] = {move, level, safe, info.givesCheck != 0};
    }
    Move mate = NullMove;
    bool mateInOne = findMateInOne(pos, us, mate);
    if (mateInOne) counts.mates = 1;
    for (int level = 2; level <= MateThreatLevel; level++)
        for (int i = 0; i < legalCount; i++)
            if (legal[i].level == level) arrow(legal[i].move, level == 2 ? ThreatArrow : StrongThreatArrow);
    // Mate threats are looked for only without a mate in one, and only among safe non-checking
    // moves. Each one found raises level 5 and the threat total.
    if (!mateInOne)
        for (int i = 0; i < legalCount; i++)
            if (legal[i].safe && !legal[i].givesCheck && threatensMate(pos, legal[i].move)) {
                counts.levels[MateThreatLevel]++;
                counts.threats++;
                arrow(legal[i].move, StrongThreatArrow);
            }

    std::string text;
    if (inCheck) text += isCheckmate(pos) ? "Mate!\n" : "Check\n";
    char line[256];
    // Levels print from 5 down to 2, and level 0 is the "normal" count.
    std::snprintf(line, sizeof line,
                  "%d Moves\n  %d captures\n    (%d good)\n  %d checks\n    (%d mates)\n  %d threats\n"
                  "    (%d, %d, %d, %d)\n  %d normal\n  %d unsafe\n\n(%d reversible count)\n",
                  counts.moves, counts.captures, counts.good, counts.checks, counts.mates, counts.threats,
                  counts.levels[5], counts.levels[4], counts.levels[3], counts.levels[2], counts.levels[0],
                  counts.unsafe, int(pos.halfMoveClock));
    text += line;
    // The repetition line appears only when the count is not zero.
    if (int repeated = repetitionCount(pos)) {
        std::snprintf(line, sizeof line, "(%d rep count)\n", repeated);
        text += line;
    }
    // The mate arrow is drawn after all the others.
    if (mateInOne) arrow(mate, MateArrow);
    return text;
}

void showMoveInfo() { showStatus(moveInfoText()); }
