// Shared fixture helpers for the chess tests: tables initialised once, FEN to position.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "chess/board_tables.h"
#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/zobrist.h"

inline void initChessOnce() {
    static bool done = [] {
        initZobristKeys();
        initBoardTables();
        return true;
    }();
    (void)done;
}

inline Position positionFromFen(const std::string& fen, CastlingInfo& castling = currentCastling) {
    initChessOnce();
    Position pos{};
    EXPECT_TRUE(parseFen(pos, fen, castling)) << fen;
    return pos;
}
