// Neutral tablebase answers: wiring the tables in means calling
// probeTablebaseWdl and probeTablebaseRoot here.
#include "search/tablebase_hooks.h"

WdlResult searchProbeTablebaseWdl(const Position&, int) { return WdlResult::NoResult; }

Move searchProbeTablebaseRoot(Move& move, const Position&, WdlResult& wdl, uint32_t&) {
    move = NullMove;
    wdl = WdlResult::NoResult;
    return move;
}
