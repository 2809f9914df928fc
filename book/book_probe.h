// Asking the book about a position: the book moves whose resulting positions
// are stored, and the engine's random choice among those good for the side to
// move, drawn from the book's own generator.
#pragma once

#include <cstdint>

#include "book/opening_book.h"
#include "chess/zobrist.h"

// The chosen book move as the engine's one-move result line: the engine puts
// bestMove as the line's only move and takes its score.
struct BookMoveLine {
    Move bestMove = NullMove;
    int32_t score = 0;
};

// The book's own generator: common start state, 32 warm-up rounds before main.
constexpr int BookRandomWarmUpRounds = 32;
extern JsfRandom bookRandom;
void warmUpBookRandom();

// Fills the first `capacity` book moves in generator order with their values;
// a move into a position that repeats one of the game is not offered.
int probeBook(const OpeningBook& book, const Position& pos, Move moves[], int16_t values[], int capacity);

// The engine's choice from openingBook, stirred by the clock; the null move
// (count not written) when the book has nothing good for the side to move.
Move chooseBookMove(Move& move, const Position& pos, BookMoveLine& line, int* count);
// The same choice from a given book and generator, stirred stirSteps times.
Move chooseBookMoveFrom(const OpeningBook& book, JsfRandom& random, int stirSteps, Move& move, const Position& pos,
                        BookMoveLine& line, int* count);
