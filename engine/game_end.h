// Decisions about the game as a whole: whether a position ends it by the rules,
// whether the engine resigns or offers a draw after its own move, and whether
// it accepts its opponent's draw offer.
#pragma once

#include <cstdint>
#include <span>

#include "chess/position.h"
#include "search/engine_state.h"

// Consecutive engine moves in a dead-level position; −3 after an offer, so that
// the next offer needs eight more such moves.
extern int32_t drawOfferCount;
// Consecutive engine moves whose score was not above 0.
extern int32_t drawAcceptCount;

// Texts of the game-end announcements.
constexpr const char* CheckMateText = "Check Mate!";
constexpr const char* StalemateText = "Draw by Stalemate";
constexpr const char* RepetitionText = "Draw by Repetition";
constexpr const char* FiftyMoveText = "Draw by 50-move rule";
constexpr const char* InsufficientMaterialText = "Draw by insuffucient material to mate ";

struct GameEnd {
    GameResult result = Running;
    uint8_t stalemate = 0;
    const char* message = "";  // empty while the game runs
};

// The rules' verdict on a position. keyHistory[i] is the key of the game's
// position at ply i; plies beyond the history are not read.
GameEnd classifyGameEnd(const Position& pos, std::span<const uint64_t> keyHistory);
// True when the position ends the game; sets gameResult and the stalemate flag.
// With show set, the graphical mode announces the end.
bool checkGameEnd(const Position& pos, std::span<const uint64_t> keyHistory, bool show, uint8_t& stalemate);

// After the engine chose a move: root is the position it searched, score the
// score of its best line from its own view, side its colour. True when it resigned.
bool checkResignOrDraw(const Position& root, int32_t score, uint8_t side);
bool acceptsDrawOffer(EngineState& engine);

// The game-over box of the main window (defined by the interface, gui/); nothing
// without the window.
void showGameOver(const char* message);

// Material terms of a position: colour's material in piece-value units (pawns
// included), its knights, bishops, rooks and queens, and its pawns.
inline int materialOf(const Position& pos, Color c) { return materialValue(pos.material[c]); }
inline int piecesOf(const Position& pos, Color c) { return pos.material[c] >> 12; }
inline int pawnsOf(const Position& pos, Color c) { return pos.materialKey[c] & 15; }
