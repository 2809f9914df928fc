// The developer switch items of the "Develop" menu: one checkable item per
// row of the search switch table; changing most rows empties the hash table.
#pragma once

// Appends the 13 items, checked where the switch is on.
void buildSearchSwitchItems();
// Rows 0..12 only.
void toggleSearchSwitch(int row);
// The row of a label in the switch table, or -1.
int searchSwitchRowOf(const char* label);
