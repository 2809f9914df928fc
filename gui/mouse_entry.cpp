// Mouse move entry on the board.
#include "gui/mouse_entry.h"

#include <cstring>
#include <span>

#include "book/book_learning.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/move_text.h"
#include "engine/engine_threads.h"
#include "engine/game_end.h"
#include "common/run_mode.h"
#include "gui/board_view.h"
#include "gui/game_clock.h"
#include "gui/layout.h"
#include "gui/main_window.h"
#include "gui/move_list.h"
#include "gui/side_panel.h"

namespace {

// True when the recorded winner is the side opposite the engine.
bool engineLostGame() {
    return (gameResult == BlackWins && engineSide == EngineWhite) ||
           (gameResult == WhiteWins && engineSide == EngineBlack);
}

// The engine was pondering on the position it expected: a hit when the user
// played the expected move, else a miss.
void settlePonder() {
    // Under engine.mutex, only a Pondering state changes. The board arrays are compared byte for
    // byte, so a hit means the user's move led to exactly the board the engine pondered on.
    std::lock_guard<std::mutex> lock(engine.mutex);
    if (engine.ponderState.load() != Pondering) return;
    bool hit = std::memcmp(currentPosition.board, engine.current.position.board, sizeof currentPosition.board) == 0;
    engine.ponderState.store(hit ? PonderHit : PonderMiss);
}

void afterUserMove() {
    // Runs after each accepted board move. The ponder state is settled before the engine is told
    // to move, so a hit keeps the running search instead of starting a new one.
    startGameClockIfStopped();
    gameResult = Running;
    boardView.selectedSquare = JustMovedMarker;
    redrawBoard();
    trimMoveList();
    updateMoveInfo(currentPosition, true);
    settlePonder();
    uint8_t stalemate = 0;
    if (checkGameEnd(currentPosition, std::span<const uint64_t>(currentGame.keyHistory), true, stalemate)) {
        // At a game end, book learning runs only when the engine lost.
        if (engineLostGame()) learnBook();
    } else if (panelMode.load() == PanelAnalyze) {
        startSearch(engine, currentPosition, SearchMode::Analyze);
    } else if (engine.ponderState.load() != PonderHit) {
        startEngineMoveIfDue();
    }
}

void tryMove(int target) {
    int from = boardView.selectedSquare;
    // Squares are numbered file plus 8 times rank: 12 gives file 4, rank 1.
    if (applyMoveFromSquares(currentPosition, from % 8, from / 8, target % 8, target / 8, AnyPieceType,
                             &currentGame, NoPromotionGiven))
        afterUserMove();
}

void lookAtPressedSquare(int square) {
    BoardView& view = boardView;
    PieceCode code = currentPosition.board[square];
    // Codes from 16 up are treated like an empty square. Such a press only clears a just-moved
    // marker.
    if (code == EmptySquare || code >= 16) {
        if (view.selectedSquare == JustMovedMarker) view.selectedSquare = NoSquareSelected;
        return;
    }
    // The first press on a piece after a move only clears the marker; a second press is needed to
    // select.
    if (view.selectedSquare == JustMovedMarker) {
        view.selectedSquare = NoSquareSelected;
        return;
    }
    if (colorOf(code) == Color(currentPosition.sideToMove)) {
        // The old selection is repainted plain before the new one gets its frame.
        drawSquare(view.selectedSquare, SquareDrawMode::Bitmap, 0, 0);
        view.selectedSquare = square;
        if (runMode == Gui) drawSquare(square, SquareDrawMode::Frame, SelectionFrameColor, 1);
    }
}

}  // namespace

bool engineThinksOnItsMove() {
    Color stm = Color(currentPosition.sideToMove);
    return engineWorksOn(engine, SearchMode::Think) && (engineSide == EngineSide(stm) || engineSide == EngineBoth);
}

void boardPress(int32_t x, int32_t y) {
    if (GuiHost* host = guiHost()) host->focusMainWindow();
    // Presses are ignored while the engine thinks on its own move.
    if (engineThinksOnItsMove()) return;
    int square = squareAtPoint(boardView, x, y);
    if (square < 0) return;
    // A selection below NoSquareSelected means a square is held, so this press first tries it as
    // the target. The square is then examined again, so pressing another own piece reselects.
    if (boardView.selectedSquare < NoSquareSelected) tryMove(square);
    lookAtPressedSquare(square);
}
