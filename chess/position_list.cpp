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

// Reads a line into the buffer, cut to its size, and skips the rest of a
// longer one. The line break is looked for in the whole buffer: a zero byte
// inside the line ends its text but must not make the next line pass for the
// rest of this one.
bool readLineStart(std::FILE* file, char (&line)[EpdLineSize]) {
    std::memset(line, 0, sizeof line);
    if (!std::fgets(line, sizeof line, file)) return false;
    if (!std::memchr(line, '\n', sizeof line)) discardRestOfLine(file);
    return true;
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
    while (hasRoom(list) && readLineStart(file, line)) {
        stripLineBreak(line);
        PositionRecord& record = list.records[list.count];
        copyText(record.text, line);
        list.count++;
        parseGameResult(record.text, &record.result, nullptr);
        // A list that is filled again must not keep an earlier load's position
        // under a line that is not one.
        if (!parseFen(record.position, record.text, std::strlen(record.text), currentCastling))
            record.position = Position{};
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
