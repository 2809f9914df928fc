// Hash commands of the interface, with the engine stopped first and its
// search taken up again afterwards.
#include "gui/hash_commands.h"

#include <mutex>

#include "chess/make_move.h"
#include "engine/engine_threads.h"
#include "engine/hash_size.h"
#include "gui/panel_mode.h"
#include "gui/side_panel.h"

namespace {

// The engine searches, or is about to search, the move it plays.
bool engineOnItsMove() {
    std::lock_guard<std::mutex> lock(engine.mutex);
    return (engine.current.pending && engine.current.mode == SearchMode::Think) ||
           (engine.pending.pending && engine.pending.mode == SearchMode::Think);
}

// The table may change only while no search reads it; a user who asked for
// analysis, or who waits for the engine's move, still wants it afterwards.
template <typename Change>
void changeTableStopped(Change change) {
    bool thinking = engineOnItsMove();
    stopSearch(engine, StopAbort);
    change();
    if (panelMode.load() == PanelAnalyze)
        startSearch(engine, currentPosition, SearchMode::Analyze);
    else if (thinking)
        startEngineMoveIfDue();
}

}  // namespace

void clearHashStopped() {
    changeTableStopped([] { clearHash(engine); });
}

void setHashSizeStopped(int32_t megabytes) {
    changeTableStopped([megabytes] { setHashSize(engine, megabytes); });
}
