// The UCI protocol: the handshake, the command loop and its dispatcher, the
// options, and the "info" lines that the search prints while it runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "chess/position.h"
#include "search/search_output.h"  // declares uciSendInfo, which the search calls

struct SearchThread;

// The identification lines, the option list and "uciok", each block flushed.
void sendUciHandshake();
std::string uciHandshakeText();

// Reads commands until "quit" or the end of input, then stops the engine's
// threads and ends the process.
[[noreturn]] void uciLoop();
// Handles one line; returns false when the line asked to quit.
bool uciCommand(std::string_view line);
// "setoption name NAME [value VALUE]".
void uciSetOption(std::string_view line);

// "position startpos|fen FEN [moves ...]" applied to currentPosition and currentGame.
void uciPosition(std::string_view line);
// One move word of the "position" command applied to the position and
// recorded in the game; false (nothing changed) when it matches no legal move.
bool applyUciMoveToken(std::string_view token, Position& position);

// What uciSendInfo writes, from the values it reads: the elapsed milliseconds
// of the search, the number of lines to show, the table's fill and the game ply
// of the current position (small scores late in the game show as 0).
struct UciInfoContext {
    uint64_t elapsedMs = 0;
    int lineCount = 1;
    int hashFull = 0;
    int gamePly = 0;
    bool chess960 = false;
};
std::string formatUciInfo(const SearchThread& thread, uint64_t nodes, uint64_t tbHits, uint32_t bound,
                          bool currMoveOnly, const UciInfoContext& context);
// "cp N" or "mate N" for a score.
std::string uciScoreText(int score, int gamePly);
// The moves of a line as coordinate text, replayed from the root; a fail-high
// line ends after its first move and a fail-low line after its second.
std::string uciPvText(const Position& root, const Move* moves, int length, uint32_t bound, bool chess960Flag);
