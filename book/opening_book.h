// The opening book table: positions keyed by the Zobrist key of the position a
// book move leads to, in hash buckets whose chains continue in an overflow pool
// that only ever grows. Adding, finding and removing positions live here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "chess/position.h"

constexpr int BookBucketCount = 131072;
constexpr uint64_t BookBucketMask = BookBucketCount - 1;
constexpr int BookOverflowCount = 200000;

// Value codes: below 101 a value set from White's point of view; 101 or more
// records one game's result for the mover and makes a statistics entry.
constexpr int16_t MoverWon = 101;
constexpr int16_t MoverDrew = 102;
constexpr int16_t MoverLost = 103;
constexpr int16_t StatisticsValue = MoverWon;

// The side that made the move into the position; entries read from a file
// carry FromFileMover.
constexpr uint8_t FromFileMover = 2;

struct BookEntry {
    uint64_t key = 0;
    BookEntry* next = nullptr;
    int16_t value = NoScore;  // NoScore marks an empty entry
    uint16_t wins = 0, draws = 0, losses = 0;
    uint8_t mover = 0;

    bool isEmpty() const { return value == NoScore; }
    bool isStatistics() const { return value >= StatisticsValue; }
};

struct OpeningBook {
    std::unique_ptr<BookEntry[]> buckets;
    std::unique_ptr<BookEntry[]> overflow;
    int32_t overflowUsed = 0;
    int32_t positionCount = 0;
    // What the last load into the table found wrong with a file that is there
    // but could not be read whole; empty when it read whole or was missing.
    std::string loadProblem;

    OpeningBook();
    OpeningBook(const OpeningBook&) = delete;
    OpeningBook& operator=(const OpeningBook&) = delete;
};

// The one book of the run, made by the engine start-up.
extern OpeningBook* openingBook;
// Replaces the book with a fresh empty table and answers it.
OpeningBook& createOpeningBook();

// The key a position is stored under: side to move, en-passant square and
// castling rights included.
uint64_t bookKeyOf(const Position& pos);
inline int bookBucketOf(uint64_t key) { return int(key & BookBucketMask); }

// The entry of the key, or null; a chain ends at its last entry or an empty one.
const BookEntry* findBookEntry(const OpeningBook& book, uint64_t key);

// True when the table holds the key afterwards ("Book Full!" is the only refusal).
bool addBookEntry(OpeningBook& book, uint64_t key, int16_t value, uint8_t mover, bool silent);
// Stores fresh hashes in the position, then adds it for the side that moved into it.
bool addBookPosition(OpeningBook& book, Position& pos, int16_t value, bool silent);
// Unlinks the key's entry; false when the key is not in the table.
bool removeBookKey(OpeningBook& book, uint64_t key, bool silent);
bool removeBookPosition(OpeningBook& book, Position& pos, bool silent);

// Copies every entry and counter, relinking the copied chains inside the copy.
void copyOpeningBook(const OpeningBook& from, OpeningBook& to);
