// Position lists. Lines and texts are cut to the record's field; lines longer
// than the line buffer are read whole so that their rest never becomes a record.
#include "chess/position_list.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/pgn.h"

namespace {

constexpr int EpdLineSize = 2048;

void copyText(char (&field)[PositionTextSize], const char* text) {
    size_t n = text ? strnlen(text, PositionTextSize - 1) : 0;
    if (n) std::memcpy(field, text, n);
    field[n] = 0;
}

void stripLineBreak(char* line) {
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
}

void discardRestOfLine(std::FILE* file) {
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
    }
}

bool hasRoom(const PositionList& list) { return list.records && list.count >= 0 && list.count < list.capacity; }

}  // namespace

void allocatePositionList(PositionList& list, int capacity) {
    list.records.reset();
    list.capacity = 0;
    if (capacity <= 0) return;
    // Value-initialised: every bitboard, text and caption starts empty.
    list.records.reset(new (std::nothrow) PositionRecord[size_t(capacity)]());
    if (!list.records) return;
    list.capacity = capacity;
    for (int i = 0; i < capacity; i++) list.records[i].result = 0.5f;
}

void loadEpdFile(PositionList& list, const char* path) {
    std::FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file) return;
    char line[EpdLineSize];
    while (hasRoom(list) && std::fgets(line, sizeof line, file)) {
        size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] != '\n') discardRestOfLine(file);
        stripLineBreak(line);
        PositionRecord& record = list.records[list.count];
        copyText(record.text, line);
        list.count++;
        parseGameResult(record.text, &record.result, nullptr);
        parseFen(record.position, record.text, std::strlen(record.text), currentCastling);
    }
    std::fclose(file);
}

void appendPositionText(PositionList& list, const char* text, uint32_t depth) {
    if (!hasRoom(list)) return;
    PositionRecord& record = list.records[list.count];
    copyText(record.text, text);
    record.result = 0.5f;
    record.depth = depth;
    Position& pos = record.position;
    std::memset(pos.pieces, 0, sizeof pos.pieces);
    std::memset(pos.colors, 0, sizeof pos.colors);
    pos.occupied = 0;
    pos.checkers = 0;
    std::memset(pos.blockers, 0, sizeof pos.blockers);
    std::memset(pos.pinners, 0, sizeof pos.pinners);
    list.count++;
}
