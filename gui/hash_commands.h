// The interface's hash commands (Clear Hash, the H key, the Hash Size choice
// and the switches that empty the table). The table and each searcher's
// caches are rebuilt or emptied in place, so the engine is stopped first; an
// analysis, or the search of the engine's own move, starts again afterwards.
#pragma once

#include <cstdint>

void clearHashStopped();
void setHashSizeStopped(int32_t megabytes);
