// Pieces of a game file read ahead of the game reader and kept to be read
// again in order, with the brace balance of each: whether a comment open
// where the reader stands closes within them is told at once, without
// reading them again. Each piece is looked at once when it is read ahead,
// however many times the question is asked while it is held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

struct PgnLookAhead {
    struct Piece {
        std::string text;
        int64_t start;  // the brace balance before the piece
        int64_t low;    // the lowest balance after any of its bytes
    };
    struct Low {
        uint64_t serial;  // of the piece it is the low of
        int64_t low;
    };
    std::deque<Piece> pieces;
    // The lows that can still be the lowest of the pieces held from some piece
    // on, rising from the front: the lowest of all held is the first.
    std::deque<Low> lows;
    uint64_t firstSerial = 0;  // of the first piece held
    int64_t balance = 0;       // after the last piece held
    size_t bytes = 0;          // of the pieces held
};

// Keeps a piece read from the file after those held.
void holdPiece(PgnLookAhead& ahead, std::string piece);
// Gives back the first piece held; false when none is.
bool takeHeldPiece(PgnLookAhead& ahead, std::string& piece);
// Whether a comment open depth braces deep before the first piece held
// closes within the pieces held ('{' opens, '}' closes, nested ones counted).
bool commentClosesInHeld(const PgnLookAhead& ahead, int depth);
