// The developer switches of the search: thirteen one-byte rows, shown in this
// order in the developer menu. Rows 1 to 9 turn the selective features of the
// main search on and off; the others belong to the table and the interface.
#pragma once

#include <cstdint>

struct SearchSwitches {
    uint8_t useHashTable = 1;
    uint8_t nullMovePruning = 1;
    uint8_t lateMoveReductions = 1;
    uint8_t lateMovePruning = 1;
    uint8_t futilityPruning = 1;
    uint8_t probCutPruning = 1;
    uint8_t threatMoveDetection = 1;
    uint8_t singularExtension = 1;
    uint8_t extensions = 1;
    uint8_t mateThreats = 1;
    uint8_t autoDisplayEval = 0;
    uint8_t autoDisplayTTEntry = 0;
    uint8_t experiment = 0;
};

extern SearchSwitches searchSwitches;

struct SearchSwitchRow {
    const char* label;
    uint8_t SearchSwitches::*field;
    uint8_t defaultValue;
    bool clearsTable;  // changing the row empties the transposition table
};

constexpr int SearchSwitchRowCount = 13;
extern const SearchSwitchRow searchSwitchRows[SearchSwitchRowCount];

// The switch byte of a menu row (0 to 12).
uint8_t& searchSwitch(int row);
