// The tables behind the late-move reductions and the move-count and exchange
// pruning of the main search. Built once at engine start-up, read-only after.
#pragma once

#include <cstdint>

constexpr int ReductionTableSize = 128;

// reductionTable[newDepth][moveCount]: 1 + round(0.5 ln d ln m); row and column 0 are 0.
extern int32_t reductionTable[ReductionTableSize][ReductionTableSize];
// lateMoveCounts[improving][depth] for depths 0 to 9.
extern int32_t lateMoveCounts[2][10];

// Exchange-pruning threshold of a quiet move, by depth - 1 (0 to 6).
constexpr int exchangePruneThreshold[7] = {0, -50, -96, -344, -532, -876, -1027};

void initReductionTables();

inline int reductionFor(int newDepth, int moveCount) {
    int d = newDepth < 0 ? 0 : newDepth > 127 ? 127 : newDepth;
    int m = moveCount < 0 ? 0 : moveCount > 127 ? 127 : moveCount;
    return reductionTable[d][m];
}
