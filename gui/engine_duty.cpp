// The engine's duty and the clocks, kept at one place.
#include "gui/engine_duty.h"

#include <mutex>

#include "chess/attacks.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/zobrist.h"
#include "common/run_mode.h"
#include "engine/engine_threads.h"
#include "engine/winboard/winboard.h"
#include "gui/engine_results.h"
#include "gui/game_clock.h"
#include "gui/main_window.h"
#include "gui/panel_mode.h"
#include "gui/side_panel.h"
#include "search/engine_state.h"

namespace {

struct EngineWork {
    SearchMode mode = SearchMode::None;
    uint64_t rootKey = 0;
    Move ponderMove = NullMove;
};

// The request the engine thread works on, else the one that waits for it.
EngineWork engineWork() {
    std::lock_guard<std::mutex> lock(engine.mutex);
    const SearchRequest& r = engine.current.pending ? engine.current : engine.pending;
    if (!r.pending) return {};
    return {r.mode, positionKeyOf(r.position), r.ponderMove};
}

Color sideToMove() { return Color(currentPosition.sideToMove); }

bool enginePlays(Color side) { return engineSide == EngineSide(side) || engineSide == EngineBoth; }

// A game being set up is not played on: nobody searches it. Nor while the
// book editor is open: a search reads the book that the editor replaces.
bool gameGoesOn() {
    return gameResult == Running && !mainWindowState.setupMode && !mainWindowState.bookEditorOpen;
}

// A search for the engine's move on the board: one asked for it, or a ponder
// search whose expected reply has been played.
bool searchesBoard(const EngineWork& work) {
    bool moveSearch = work.mode == SearchMode::Think || work.mode == SearchMode::Ponder;
    return moveSearch && work.rootKey == positionKeyOf(currentPosition);
}

// Pondering uses the opponent's time of a game in which the engine plays one side.
bool ponderMayGoOn() {
    bool oneSide = engineSide == EngineWhite || engineSide == EngineBlack;
    return gameGoesOn() && panelMode.load() == PanelPlay && oneSide && !enginePlays(sideToMove());
}

// onBoard: the work searches the board for the engine's move (searchesBoard).
bool shouldStop(const EngineWork& work, bool onBoard) {
    if (work.mode == SearchMode::Think) return !(onBoard && engineIsToMove());
    if (work.mode == SearchMode::Ponder) return onBoard ? !engineIsToMove() : !ponderMayGoOn();
    return false;
}

// A move the engine has answered waits for the timer, which plays it.
bool answerWaits() {
    std::lock_guard<std::mutex> lock(resultQueueMutex);
    return !bestMoveQueue.empty();
}

// Moves are asked for at the record's end only: a search of a position
// stepped back to would play over the moves that follow it.
bool boardAtRecordEnd() { return currentPosition.ply >= currentGame.plyCount; }

// A ponder search on the reply to the board's position.
bool pondersOnBoard(const EngineWork& work) {
    if (work.mode != SearchMode::Ponder || !isRealMove(work.ponderMove) ||
        !isMoveLegal(currentPosition, work.ponderMove, true, KindAny)) return false;
    Position after = currentPosition;
    makeMove(after, work.ponderMove);
    return positionKeyOf(after) == work.rootKey;
}

}  // namespace

uint64_t positionKeyOf(const Position& position) {
    return computeHash(position.board, position.sideToMove, position.enPassant, position.castlingRights);
}

bool engineIsToMove() { return gameGoesOn() && panelMode.load() == PanelPlay && enginePlays(sideToMove()); }

bool engineMoveMayBePlayed() { return engineIsToMove() && boardAtRecordEnd(); }

void keepEngineToGame() {
    if (runMode != Gui) return;
    EngineWork work = engineWork();
    bool searching = searchesBoard(work);
    if (shouldStop(work, searching)) {
        stopSearch(engine, StopAbort);
        clearSearchFigures();
        searching = false;
    }
    if (!searching && engineIsToMove() && guiClock.running && boardAtRecordEnd() && !answerWaits()) {
        startEngineMoveIfDue();
        searching = true;
    }
    setClocksStanding(gameResult == Running && enginePlays(sideToMove()) && !searching);
}

PausedEngine pauseEngine() {
    EngineWork work = engineWork();
    PausedEngine paused;
    if (pondersOnBoard(work)) paused = {work.ponderMove, positionKeyOf(currentPosition)};
    keepEngineToGame();
    stopSearch(engine, StopAbort);
    clearSearchFigures();
    return paused;
}

void resumeEngine(const PausedEngine& paused) {
    if (runMode != Gui) return;
    if (panelMode.load() == PanelAnalyze) {
        startSearch(engine, currentPosition, SearchMode::Analyze);
    } else if (isRealMove(paused.ponderMove) && paused.boardKey == positionKeyOf(currentPosition) &&
               ponderMayGoOn() && engineWork().mode == SearchMode::None) {
        // The pause's stop found the engine idle and is still stored: it
        // would turn the ponder away as if the ponder had been stopped.
        engine.stop.store(StopNone);
        startPonder(paused.ponderMove);
    }
    keepEngineToGame();
}

GameAction::~GameAction() { keepEngineToGame(); }
