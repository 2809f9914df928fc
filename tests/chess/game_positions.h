// Every position of the sample games (standard and Chess960), for tests that
// need positions from real play. Each game keeps its own castling record.
#pragma once

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "chess/game_record.h"
#include "chess/pgn.h"
#include "chess/test_setup.h"

struct GamePositions {
    std::deque<CastlingInfo> castlingRecords;  // stable addresses for the positions
    std::vector<Position> positions;
};

inline void appendPositionsOfFile(GamePositions& out, const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r"), std::fclose);
    if (!file) return;
    std::vector<char> movetext(PgnMovetextSize);
    auto record = std::make_unique<GameRecord>();
    for (int n = 1;; n++) {
        std::rewind(file.get());
        PgnHeader header;
        if (readPgnGame(movetext.data(), file.get(), header, n) < n) break;
        CastlingInfo& castling = out.castlingRecords.emplace_back(currentCastling);
        Position pos{};
        if (!parseFen(pos, header.fen[0] ? header.fen : StartFen, castling)) continue;
        uint8_t saved960 = chess960;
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
        chess960 = saved960;
    }
}

// Loaded once per test binary.
inline const GamePositions& sampleGamePositions() {
    static GamePositions all = [] {
        initChessOnce();
        GamePositions g;
        appendPositionsOfFile(g, std::string(VELKIN_TESTDATA) + "/games/sf-eth.pgn");
        appendPositionsOfFile(g, std::string(VELKIN_TESTDATA) + "/games/sf-eth-frc.pgn");
        return g;
    }();
    return all;
}
