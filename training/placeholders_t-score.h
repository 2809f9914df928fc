// Calls into other parts of the workbench that are built on other branches;
// until they arrive these answer their neutral values.
#pragma once

#include <cstdint>

#include "chess/position.h"
#include "chess/position_list.h"

struct SearchThread;

// The position's quiet form (here: the position itself).
Position& quietPosition(Position& out, const Position& position, SearchThread& thread);
// Appends positions of the file's games; answers the number of games used (here: none).
int32_t loadPgnTrainingPositions(PositionList* list, const char* path, int32_t picksPerGame, bool commentFilter,
                                 bool resultBlend);
