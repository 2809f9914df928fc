// The triangular principal variation of a search thread: each ply's line is its
// best move followed by the line of the ply below.
#pragma once

#include "search/search_thread.h"

inline PvMoves& pvOf(SearchThread& thread, int ply) { return thread.pvTable[ply]; }

inline void setPv(PvMoves& pv, Move first) {
    pv.moves[0] = first;
    pv.length = 1;
}
inline void setPv(PvMoves& pv, Move first, Move second) {
    pv.moves[0] = first;
    pv.moves[1] = second;
    pv.length = 2;
}
// The move followed by the child's line, cut at the array's end.
inline void setPv(PvMoves& pv, Move first, const PvMoves& child) {
    pv.moves[0] = first;
    uint32_t n = child.length < MaxPvMoves - 1 ? child.length : MaxPvMoves - 1;
    for (uint32_t i = 0; i < n; i++) pv.moves[i + 1] = child.moves[i];
    pv.length = n + 1;
}
// A line cut by a table entry: the entry's move when it is one, then the marker.
inline void setTablePv(PvMoves& pv, Move ttMove) {
    if (isRealMove(ttMove))
        setPv(pv, ttMove, TtMarker);
    else
        setPv(pv, TtMarker);
}
