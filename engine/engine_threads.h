// The engine's threads and the hand-off of search requests: engine start-up,
// the engine thread (slot 0) and its helpers, posting and stopping searches,
// pondering, and one search on all threads.
//
// Every place that must stop the engine uses stopSearch, the one stop-and-wait
// sequence: it returns only after the engine thread has reported and is idle.
#pragma once

#include <cstdint>

#include "chess/position.h"
#include "chess/position_list.h"
#include "search/engine_state.h"

struct SearchThread;

// The interface's position list, created here at engine start and emptied
// before every search.
extern PositionList guiPositionList;
// The interface's depth limit; 0 for none.
extern int32_t guiMaxDepth;

// One-time start: tables, evaluation, the transposition table, the book and
// the search threads.
void initEngine(EngineState& engine, int32_t hashMB, int32_t threads);
// Stops the threads from index count on and starts the missing ones below it.
void setThreadCount(EngineState& engine, int32_t count);
// Stops and joins the threads from that index on and frees their search data.
void stopThreads(EngineState& engine, int32_t first);
// A new thread count from the interface or protocol (kept within 1 to 256):
// the engine is stopped (a running search reports) and the helpers are started
// or stopped now, so that no search pays for it. Before the engine has started
// the count only waits for initEngine.
void changeThreadCount(EngineState& engine, int32_t count);

// Aborts whatever runs, then posts a request for the position.
void startSearch(EngineState& engine, const Position& position, SearchMode mode);
// Withdraws a waiting request, signals the running search with the code
// (StopAndReport or StopAbort) and waits until the engine thread is idle.
// Outside UCI a StopAndReport first lets the engine thread take a waiting
// Think request, so that a move asked for is reported rather than lost.
void stopSearch(EngineState& engine, uint32_t code);
// Waits until the engine thread has finished its request and its report.
void waitUntilIdle(EngineState& engine);
// Waits until the engine thread has taken the pending request, if any.
void waitUntilRequestTaken(EngineState& engine);
// Waits while the engine thread reports a finished request. In WinBoard mode
// the report plays the engine's move into the game and the clock, which the
// interface's next command reads or changes.
void waitUntilReported(EngineState& engine);
// Posts a Ponder request on the position after the expected reply, when
// pondering is allowed and no other request waits.
void startPonder(Move reply);
// The same from a given position, for the engine thread, which must not read
// currentPosition once its move has been sent.
void startPonderFrom(const Position& base, Move reply);

// Whether the engine thread is working on a request of that mode now.
bool engineWorksOn(EngineState& engine, SearchMode mode);
// The main search thread's record (slot 0), or null before the engine starts.
SearchThread* mainSearchThread(EngineState& engine);

// One search on all threads; returns the best move (also stored in *best).
Move runSearch(EngineState& engine, Move* best, int32_t depthLimit, SearchThread& main);
void engineThreadMain(int index);
void helperThreadMain(int slot);

// The move to ponder on after best: the table's move for the position after
// best, else the second move of the main line, when legal there; else none.
Move choosePonderMove(const SearchThread& main, Move best);
// A legal move of the position for a report that has no searched move: the
// table's move when legal, else the first legal move; none when there is none.
// Only moves that the request's "searchmoves" allows are taken.
Move fallbackMove(const Position& position, const TranspositionTable& table);
