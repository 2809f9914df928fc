// The developer switch table and its menu rows.
#include "search/search_switches.h"

// The one switch table the search reads; each member starts at the default declared in
// SearchSwitches.
SearchSwitches searchSwitches;

// Rows are in menu order, so a row's index is its menu position. Each row's third value equals its
// member's declared initial value, and only the two display rows change nothing in the
// transposition table.
const SearchSwitchRow searchSwitchRows[SearchSwitchRowCount] = {
    {"Use Hash Table (tt)", &SearchSwitches::useHashTable, 1, true},
    {"Null Move Pruning", &SearchSwitches::nullMovePruning, 1, true},
    {"Late Move Reductions", &SearchSwitches::lateMoveReductions, 1, true},
    {"Late Move Pruning", &SearchSwitches::lateMovePruning, 1, true},
    {"Futility Pruning", &SearchSwitches::futilityPruning, 1, true},
    {"ProbCut Pruning", &SearchSwitches::probCutPruning, 1, true},
    {"Threat Move Detection", &SearchSwitches::threatMoveDetection, 1, true},
    {"Singular Extenstion", &SearchSwitches::singularExtension, 1, true},
    {"Extensions", &SearchSwitches::extensions, 1, true},
    {"Mate Threats", &SearchSwitches::mateThreats, 1, true},
    {"Auto Display Eval", &SearchSwitches::autoDisplayEval, 0, false},
    {"Auto Display TTEntry", &SearchSwitches::autoDisplayTTEntry, 0, false},
    {"Experiment", &SearchSwitches::experiment, 0, true},
};

// Applies the row's member pointer to the global table, so writes through the reference change
// searchSwitches itself; row indexes the array directly and must be 0 to 12.
uint8_t& searchSwitch(int row) { return searchSwitches.*searchSwitchRows[row].field; }
