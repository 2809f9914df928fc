// The book check: walks every book line from a position, searches each book
// position shallowly to flag moves that look bad for their mover, and writes a
// repaired copy of the book (entries under en-passant keys that cannot matter
// moved to the plain key) to "outBook.obk" in the working directory.
#pragma once

#include <vector>

#include "chess/position.h"

constexpr const char* BookCheckOutputFile = "outBook.obk";
// Lines deeper than this many moves are not followed further.
constexpr int BookCheckLineLimit = 134;
// A search score above this, for the side to move, flags the move that led there.
constexpr int SuspiciousBookScore = 200;

struct BookCheckSummary {
    int suspicious = 0;        // book positions whose search flagged the move into them
    int positionsChecked = 0;  // every position is checked once, however many lines reach it
    // The moves from the checked position to each flagged one, so that a
    // caller can tell an opening move from a deep sideline.
    std::vector<std::vector<Move>> suspiciousLines;
};

// Checks the book lines from the position. openingBook itself is not changed.
BookCheckSummary checkBook(const Position& position);
