// Shared fixture for the book tests: a fresh global book, a clean current game,
// the run mode and status message, moves played from text, and file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "book/opening_book.h"
#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/move_text.h"
#include "chess/test_setup.h"
#include "common/run_mode.h"

namespace booktest {

namespace fs = std::filesystem;

inline std::string tempPath(const std::string& name) {
    return (fs::path(testing::TempDir()) / ("book_" + name)).string();
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string record(uint64_t key, int16_t value) {
    std::string bytes(10, '\0');
    for (int i = 0; i < 8; i++) bytes[i] = char(uint8_t(key >> (8 * i)));
    bytes[8] = char(uint8_t(uint16_t(value)));
    bytes[9] = char(uint8_t(uint16_t(value) >> 8));
    return bytes;
}

struct FileRecord {
    uint64_t key;
    int16_t value;
    bool operator==(const FileRecord&) const = default;
};

inline std::vector<FileRecord> recordsOf(const std::string& bytes) {
    std::vector<FileRecord> out;
    for (size_t at = 0; at + 10 <= bytes.size(); at += 10) {
        uint64_t key = 0;
        for (int i = 7; i >= 0; i--) key = key << 8 | uint8_t(bytes[at + i]);
        int16_t value = int16_t(uint16_t(uint8_t(bytes[at + 8]) | uint8_t(bytes[at + 9]) << 8));
        out.push_back({key, value});
    }
    return out;
}

// Plays space-separated SAN moves on the position; recorded in currentGame when asked.
inline void play(Position& pos, const std::string& moves, bool recordInGame = false) {
    std::istringstream in(moves);
    std::string token;
    while (in >> token) ASSERT_TRUE(applyTextMove(token.c_str(), pos, recordInGame, currentGame)) << token;
}

inline Position after(const std::string& moves, const std::string& fen = StartFen) {
    Position pos = positionFromFen(fen);
    play(pos, moves);
    return pos;
}

// Every book test starts from an empty global book, an empty current game
// starting at the standard position, the graphical mode and no message.
class BookTest : public ::testing::Test {
protected:
    void SetUp() override {
        initChessOnce();
        savedMode = runMode;
        savedResult = gameResult;
        runMode = Gui;
        createOpeningBook();
        resetGame();
        clearStatus();
    }
    void TearDown() override {
        runMode = savedMode;
        gameResult = savedResult;
        currentGame.plyCount = 0;
        chess960 = 0;
        currentPosition = positionFromFen(StartFen);
    }

    static void resetGame(const std::string& fen = StartFen) {
        currentGame.startPosition = positionFromFen(fen);
        currentGame.plyCount = 0;
        std::memset(currentGame.keyHistory, 0, sizeof currentGame.keyHistory);
        currentPosition = currentGame.startPosition;
    }
    // Plays the moves on currentPosition and records them in currentGame.
    static void playGame(const std::string& moves) { play(currentPosition, moves, true); }

    static void clearStatus() {
        std::lock_guard<std::mutex> lock(statusMutex);
        statusText.clear();
        statusState = StatusShown;
    }
    static std::string status() {
        std::lock_guard<std::mutex> lock(statusMutex);
        return statusState == StatusNewMessage ? statusText : std::string();
    }
    static OpeningBook& book() { return *openingBook; }

    RunMode savedMode = Gui;
    GameResult savedResult = Running;
};

}  // namespace booktest
