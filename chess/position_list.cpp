// Position lists. Lines and texts are cut to the record's field; lines are
// read whole so that the rest of a long one never becomes a record and a
// caller can still see all of it.
#include "chess/position_list.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/pgn.h"
#include "platform/file_open.h"

namespace {

constexpr int EpdLineSize = 2048;

void copyText(char (&field)[PositionTextSize], const char* text) {
    size_t n = text ? strnlen(text, PositionTextSize - 1) : 0;
    if (n) std::memcpy(field, text, n);
    field[n] = 0;
}

void stripLineBreak(std::string& line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

// Reads a whole line, however long, in pieces of the line buffer's size. The
// line break is looked for in the whole buffer: a zero byte inside the line
// ends its text but must not make the next line pass for the rest of this one.
bool readLine(std::FILE* file, std::string& line) {
    line.clear();
    char piece[EpdLineSize];
    bool read = false, textEnded = false;
    for (;;) {
        std::memset(piece, 0, sizeof piece);
        if (!std::fgets(piece, sizeof piece, file)) return read;
        read = true;
        size_t n = std::strlen(piece);
        if (!textEnded) line.append(piece, n);
        if (std::memchr(piece, '\n', sizeof piece)) return true;
        if (n + 1 < sizeof piece) textEnded = true;  // a zero byte, or the file's end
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

void loadEpdFile(PositionList& list, const char* path) { loadEpdFile(list, path, nullptr); }

void loadEpdFile(PositionList& list, const char* path, const EpdLineCheck& keep) {
    std::FILE* file = path ? platform::openFile(path, "r") : nullptr;
    if (!file) return;
    std::string line;
    while (hasRoom(list) && readLine(file, line)) {
        stripLineBreak(line);
        PositionRecord& record = list.records[list.count];
        copyText(record.text, line.c_str());
        parseGameResult(record.text, &record.result, nullptr);
        // A list that is filled again must not keep an earlier load's position
        // under a line that is not one.
        if (!parseFen(record.position, record.text, std::strlen(record.text), currentCastling))
            record.position = Position{};
        if (!keep || keep(record, line)) list.count++;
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
