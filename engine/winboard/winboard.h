// The WinBoard (xboard protocol 2) mode: the command loop and its dispatcher,
// the opponent's moves, the thinking output, and the report of a finished
// search in every run mode (wbSendMove).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "chess/position.h"
#include "search/search_output.h"  // declares wbSendThinking, which the search calls

struct SearchThread;

extern uint8_t wbQuit;
extern int32_t wbAnalyzing;
// The thinking output: set by "post" and by the UCI handshake, cleared by
// "nopost"; the engine thread reads it while it reports.
extern std::atomic<uint8_t> postThinking;
extern float wbTimeLeft;          // centiseconds, from "time"
extern float wbOpponentTimeLeft;  // centiseconds, from "otim"
extern int32_t movesPerPeriod;    // from "level"; 0 = the whole game
extern int32_t pgnGameCounter;
// Guards the interface's best-move and ponder-move queues.
extern std::mutex resultQueueMutex;
// Pushes a reported move, its ponder move and the key of the position searched
// onto the interface's queues under one lock (defined by the interface,
// gui/engine_results.cpp), which plays the move only on that position.
void queueEngineResult(Move best, Move ponder, uint64_t rootKey);

// The game clock's minutes and increment as "level" sets them; the interface's
// clock takes the same values once it exists. The base time is also kept in
// whole seconds as "level" gave it, for the game log's time control.
struct WinBoardClock {
    float gameMinutes = 0.0f;
    float incrementSeconds = 0.0f;
    int32_t baseSeconds = 0;
};
extern WinBoardClock wbClock;

constexpr const char* WinBoardGamesFile = "WinboardGames.pgn";

// Handles the first line (already read at start-up) and then reads commands
// until "quit" or the end of input; stops the engine's threads and ends the process.
[[noreturn]] void wbLoop(const std::string& firstLine);
void wbNewGame();
void wbCommand(std::string_view line);
// Plays a move received from the interface and reacts to it.
void wbOpponentMove(std::string_view line, Position& position);

// The "level" command's values: moves per period, minutes (with "m:s"
// seconds), the same base time in whole seconds, and the increment in seconds.
struct LevelSetting {
    int32_t movesPerPeriod = 0;
    float minutes = 0.0f;
    float incrementSeconds = 0.0f;
    int32_t baseSeconds = 0;
};
LevelSetting parseLevel(std::string_view arguments);
// A line that is a move: its second and fourth characters are digits, or it
// holds a castling "O-O".
bool looksLikeMove(std::string_view line);

// wbSendThinking writes one thinking line of the running search (only while
// postThinking is set); formatThinking is its text.
std::string formatThinking(const SearchThread& thread, uint64_t nodes, uint32_t bound, uint64_t elapsedMs,
                           Move ponderMove, const Position& ponderPosition, bool whitePointOfView);

// The engine thread's word on the book's choice before a search: outside UCI
// mode one thinking line with the number of candidates as its node count (and
// the move, when there is one); in UCI mode nothing when the book has no
// move, else uciBookMoveText.
void reportBookChoice(SearchThread& main, int candidates);
// "info pv MOVE" and "info string book move"; empty for a move not legal in root.
std::string uciBookMoveText(Move move, const Position& root, bool chess960Flag);

// The report of a finished search: "bestmove" in UCI mode, "move" (with
// recording, resign and draw decisions and pondering) in WinBoard mode, the
// result queues in the graphical mode.
void wbSendMove(Move best, Move ponder, SearchThread& main);
// "bestmove MOVE PONDER" as UCI mode writes it (the move text "0000" for none).
std::string uciBestMoveText(Move best, Move ponder, const Position& root, bool chess960Flag);
