// Where each hand-crafted term leaves its result for the evaluation display.
#pragma once

#include "chess/types.h"

// Slots of the per-context term results; each colour's term is from that colour's view.
enum TermResultIndex : int {
    KingTermWhite = 0,
    KingTermBlack = 1,
    ThreatTermWhite = 2,
    ThreatTermBlack = 3,
    PieceTermWhite = 4,
    PieceTermBlack = 5,
    // 6 and 7 stay 0
    PassedTermWhite = 8,
    PassedTermBlack = 9,
    ImbalanceTerm = 10,  // from the side to move's view
    TermResultCount = 11
};

using TermResults = PackedScore[TermResultCount];

// The colour's slot of a term, from the term's White slot (Black's follows it).
constexpr int termSlot(TermResultIndex whiteSlot, Color c) { return int(whiteSlot) + int(c); }
