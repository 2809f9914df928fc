// What the search needs from engine control and the interface to report its
// progress: the protocol printers and the table's fill gauge (engine control
// defines them), and whether the interface shows search information (the
// interface defines it).
#pragma once

#include <cstdint>

struct SearchThread;
struct EngineState;

// UCI "info" lines of the reporting thread: its lines, or only the root move
// being searched when currMoveOnly. bound: 1 fail high, 2 fail low, else exact.
void uciSendInfo(SearchThread* thread, uint64_t nodes, uint64_t tbHits, uint32_t bound, bool currMoveOnly);
// One WinBoard thinking line of the reporting thread.
void wbSendThinking(SearchThread* thread, uint64_t nodes, uint32_t bound);
// The fill gauge of the transposition table in permill.
int32_t hashFull(EngineState& engine);
// In the graphical mode: the side panel is in Analyze mode or the DisplayInfo
// flag of the GUI settings is set.
bool searchInfoShown();
