// Every position of the games in a PGN file, for the tests and benchmarks that
// need positions from real play. Each game keeps its own castling record.
#pragma once

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/move_text.h"
#include "chess/pgn.h"
#include "platform/data_file_check.h"
#include "platform/file_open.h"

struct GamePositions {
    std::deque<CastlingInfo> castlingRecords;  // stable addresses for the positions
    std::vector<Position> positions;
};

inline void appendPositionsOfFile(GamePositions& out, const std::string& path) {
    platform::DataFileCheck check;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::openDataFile(path, check, true), std::fclose);
    if (!file) return;
    std::vector<char> movetext(PgnMovetextSize);
    auto record = std::make_unique<GameRecord>();
    uint8_t saved960 = chess960;
    for (int n = 1;; n++) {
        std::rewind(file.get());
        PgnHeader header;
        if (readPgnGame(movetext.data(), file.get(), header, n) < n) break;
        if (header.variant[0]) continue;  // not a game of chess
        CastlingInfo& castling = out.castlingRecords.emplace_back(currentCastling);
        Position pos{};
        if (!parseFen(pos, header.fen[0] ? header.fen : StartFen, castling)) continue;
        chess960 = uint8_t(header.chess960);
        record->plyCount = 0;
        record->startPosition = pos;
        Position end = pos;
        parseMovetext(*record, movetext.data(), end);
        for (int slot = pos.ply; slot < record->plyCount; slot++) {
            out.positions.push_back(pos);
            if (!applyTextMove(record->moveText[slot], pos, false, *record)) break;
        }
        out.positions.push_back(pos);
    }
    chess960 = saved960;
}
