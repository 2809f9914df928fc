// Position lists. Lines and texts are cut to the record's field; lines are
// read whole (by the one text line reader) so that the rest of a long one
// never becomes a record and a caller can still see all of it.
#include "chess/position_list.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "chess/fen.h"
#include "chess/pgn.h"
#include "chess/text_lines.h"
#include "platform/data_file_check.h"
#include "platform/file_open.h"

namespace {

void copyText(char (&field)[PositionTextSize], const char* text) {
    size_t n = text ? strnlen(text, PositionTextSize - 1) : 0;
    if (n) std::memcpy(field, text, n);
    field[n] = 0;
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
    // Through the input check, which never waits on a FIFO in the file's place.
    platform::DataFileCheck check;
    std::FILE* file = path ? platform::openDataFile(path, check, true) : nullptr;
    if (!file) return;
    std::string line;
    TextReadPlace place;
    while (hasRoom(list) && readTextLine(file, place, line)) {
        PositionRecord& record = list.records[list.count];
        copyText(record.text, line.c_str());
        parseGameResult(record.text, &record.result, nullptr);
        // A list that is filled again must not keep an earlier load's position
        // under a line that is not one. Each record keeps the rooks of its own line.
        if (!parseFen(record.position, record.text, std::strlen(record.text), record.castling))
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

void keepOwnCastling(PositionRecord& record) {
    if (!record.position.castling) return;
    if (record.position.castling != &record.castling) record.castling = *record.position.castling;
    record.position.castling = &record.castling;
}
