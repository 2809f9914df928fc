// The hand-over from the engine threads to the window thread: the best-move
// and ponder-move queues, the draining of the search-report queue and of the
// status text on every timer tick, the status control, the search display,
// and the engine's move played on the board (with pondering and self-play).
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "chess/position.h"
#include "search/search_reports.h"

// All three guarded by resultQueueMutex (engine/winboard/winboard.h); a best
// move, its ponder move and the key of the position searched are pushed and
// popped under one lock.
extern std::deque<Move> bestMoveQueue;
extern std::deque<Move> ponderMoveQueue;
extern std::deque<uint64_t> rootKeyQueue;

constexpr int StatusTextSize = 1024;
constexpr int PvTextSize = 2048;
constexpr int AnalysisTextSize = 4096;

void pollEngineResults();
// The interface's own messages, at once: graphical mode only, into the set-up
// panel's status control while it is open, else the side panel's. The search's
// snapshots leave such a message in place for a while (gui/status_hold.h).
void showStatus(const std::string& text);
// Shows the message waiting in statusText at once, as the interface's own.
void showPostedMessage();
// Whatever waits for the status control (the search's snapshot or a message)
// is dropped: the game it was about has just been replaced.
void forgetPendingStatus();
// A search has been stopped: its figures leave the status control, and those
// it may still send are not shown.
void clearSearchFigures();
void showSearchInfoPanel(const SearchInfo& info);
void showSearchReport(const SearchReport& report, bool lastOne);

// Texts of the search display, for the status control and the analysis window.
std::string searchInfoText(const SearchInfo& info);
std::string pvText(const SearchReport& report, int line);
