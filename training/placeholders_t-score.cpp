// Neutral stand-ins for calls built on other branches.
#include "training/placeholders_t-score.h"

Position& quietPosition(Position& out, const Position& position, SearchThread&) {
    out = position;
    return out;
}

int32_t loadPgnTrainingPositions(PositionList*, const char*, int32_t, bool, bool) { return 0; }
