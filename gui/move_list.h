// The side panel's move list: one line per move pair, kept in step with the
// game record by small updates when a move is added and by refills otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "chess/game_record.h"
#include "engine/new_game.h"  // fillMoveList

constexpr int MoveListLineSize = 64;

struct MoveListState {
    int32_t lineCount = 0;   // lines in the list box
    int32_t pliesShown = 0;  // the record's ply count at the last refill or update
};

extern MoveListState moveListState;

// Text of line n (1-based) of the record.
std::string moveListLineText(const GameRecord& record, int line);
// Appends line n to the list and answers the plies covered up to its end.
int addMoveListLine(const GameRecord& record, int line);
void syncMoveList(bool update);
void trimMoveList();
