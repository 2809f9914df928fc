// Playing a principal variation onto a position, move by move, skipping
// what does not apply; the interface's Play PV and the training tools use it.
#pragma once

#include "chess/game_record.h"
#include "search/search_thread.h"

// record may be null; the moves are appended to it when given.
void playPv(const PvMoves& pv, Position& position, GameRecord* record);
// The menu's Play PV: the main search thread's first line onto the board.
void playPvCommand();
