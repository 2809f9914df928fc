// Fixed-capacity lists of positions with their text and game result, filled
// from EPD files or from texts; the bench, the position browser and the
// training tools read them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "chess/position.h"

constexpr int PositionTextSize = 128;
constexpr int PositionCaptionSize = 64;

struct PositionRecord {
    char text[PositionTextSize];  // the input line or FEN, zero-terminated
    Position position;
    // The rooks this record's position castles with; a read position points here.
    CastlingInfo castling;
    char caption[PositionCaptionSize];  // shown by the position browser
    GameResult resultCode;
    float result;    // 1 White wins, 0.5 draw or unknown, 0 Black wins
    uint32_t depth;  // the bench's search depth, or a caller's flag
};

// The records are allocated once at their full capacity; the list never grows.
struct PositionList {
    int32_t cursor;
    int32_t count;
    int32_t capacity;
    std::unique_ptr<PositionRecord[]> records;
};

// Replaces the records with capacity empty ones (result 0.5); count and cursor
// are left as they are. A capacity that cannot be had leaves the list empty.
void allocatePositionList(PositionList& list, int capacity);
// One record per line until the file ends or the list is full; a missing file
// adds nothing.
void loadEpdFile(PositionList& list, const char* path);
// Decides whether the record just filled from a line stays in the list; it is
// given the whole line (without its line break), of which the record keeps
// only the start.
using EpdLineCheck = std::function<bool(PositionRecord& record, const std::string& line)>;
// The same, keeping only the records that the check accepts.
void loadEpdFile(PositionList& list, const char* path, const EpdLineCheck& keep);
// A record with the text only (its position is read when it is used).
void appendPositionText(PositionList& list, const char* text, uint32_t depth);
// The record takes a copy of the castling record its position points at and
// points the position at the copy: a castling record shared with positions
// read later would be left holding their rooks, and an inner rook's right
// would then pass for another rook's.
void keepOwnCastling(PositionRecord& record);
