// A new game: everything that belongs to one game is reset; the table keeps
// its entries but ages them by two generations.
#include "engine/new_game.h"

#include <cstring>

#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "search/engine_state.h"
#include "engine/engine_threads.h"
#include "engine/hash_size.h"
#include "tablebase/tablebase_registry.h"

namespace {

void startRecord(GameRecord& record, const Position& start) {
    std::memset(record.moveText, 0, sizeof record.moveText);
    record.plyCount = 0;
    record.startPosition = start;
}

}  // namespace

void newGame(uint8_t redraw, const Position* start) {
    stopSearch(engine, StopAbort);
    setPanelMode(0);
    if (start)
        currentPosition = *start;
    else
        parseFen(currentPosition, NewGameFen, currentCastling);
    startRecord(currentGame, currentPosition);
    // The list shows the record it was filled from: filled from the game
    // replaced here, it would pass for the new game's once that has as many
    // moves, and the updates that follow would only touch its last line.
    fillMoveList(currentGame);
    gameResult = Running;
    resetGameInfo(redraw);
    // Entries of the old game are two generations old from now on.
    engine.ttGeneration += 2;
    engine.resignCount[White] = engine.resignCount[Black] = 0;
    engine.lastScore[White] = engine.lastScore[Black] = NoScore;
    clearAllHistoryTables(engine);
    // The tablebase files are looked up again for every game.
    initTablebases(engine.syzygyPath);
    engine.drawAcceptable = 0;
    engine.firstSearch = 1;
}
