// The menu command table and its actions.
#include "gui/menu_commands.h"

#include <cstdlib>

#include "chess/game_record.h"
#include "chess/make_move.h"
#include "engine/bench.h"
#include "engine/engine_threads.h"
#include "engine/game_end.h"
#include "engine/new_game.h"
#include "common/run_mode.h"
#include "engine/settings.h"
#include "gui/board_setup.h"
#include "gui/board_view.h"
#include "gui/book_editor.h"
#include "gui/choice_menu.h"
#include "gui/clipboard.h"
#include "gui/developer_displays.h"
#include "gui/game_files.h"
#include "gui/play_pv.h"
#include "gui/engine_results.h"
#include "gui/game_clock.h"
#include "gui/hash_commands.h"
#include "gui/analysis_window.h"
#include "gui/layout.h"
#include "gui/main_window.h"
#include "gui/move_list.h"
#include "gui/resource_ids.h"
#include "gui/search_switch_menu.h"
#include "gui/settings_dialogs.h"
#include "gui/side_panel.h"
#include "gui/engine_duty.h"
#include "gui/status_hold.h"
#include "search/search_switches.h"
#include "search/transposition_table.h"

namespace {

// Menu check marks are set only when a host is attached; without one the call does nothing.
void check(int id, bool on) {
    if (GuiHost* host = guiHost()) host->checkMenuItem(id, on);
}

// Sounds only while the interface is visible, so the commands that beep can also run with no
// window.
void beep(uint32_t type) {
    if (interfaceVisible()) guiHost()->beep(type);
}

// Flips a boolean setting of the GUI settings ("1"/"0") and its flag copy.
bool toggleGuiSetting(const char* key, std::atomic<uint8_t>* flag, int menuId) {
    bool on = !getBoolSetting(guiSettings, key);
    setSetting(guiSettings, key, on ? "1" : "0");
    if (flag) flag->store(on);
    check(menuId, on);
    return on;
}

// The action for table entries whose id is matched but has no effect, so onMenuCommand finds them
// and returns quietly.
void nothing() {}

// Only posts the window's destruction to the host; with no host attached the command does nothing.
void exitProgram() {
    if (GuiHost* host = guiHost()) host->postDestroy();
}

void newStandardGame() {
    // Cleared before newGame, so the new game is a standard one and not Chess960.
    chess960 = 0;
    newGame(1, nullptr);
    startEngineMoveIfDue();
}

void offerDraw() {
    // Refused when nobody or both sides are the engine, since then no single opponent can accept,
    // or when acceptsDrawOffer declines.
    if (engineSide == EngineNone || engineSide == EngineBoth || !acceptsDrawOffer(engine)) {
        showStatus("Draw offer refused.");
        return;
    }
    setGameResult(Draw);
    beep(0);
    showStatus("Draw Agreed");
}

void resignGame() {
    // Only a running game can be resigned, and the human resigns for the side the engine does not
    // play: with the engine on Black, White resigns and the result is 0-1. With the engine off or
    // on both sides, nothing happens.
    if (gameResult != Running) return;
    if (engineSide == EngineBlack) {
        setGameResult(BlackWins);
        beep(0);
        showStatus("Result 0-1\n(White Resigns)");
    } else if (engineSide == EngineWhite) {
        setGameResult(WhiteWins);
        beep(0);
        showStatus("Result 1-0\n(Black Resigns)");
    }
}

void newChess960Game() {
    chess960 = 1;
    // The castling data must point at currentCastling before setupChess960 writes the new rook
    // files through it.
    currentPosition.castling = &currentCastling;
    // The set-up leaves the rights as it finds them: those of the board before,
    // which may have held none. A new game castles both ways for both sides.
    currentPosition.castlingRights = WhiteKingSide | WhiteQueenSide | BlackKingSide | BlackQueenSide;
    // std::rand() % 960 picks a start index from 0 to 959.
    setupChess960(currentPosition, std::rand() % 960);
    // newGame is given a copy of the set-up board, not currentPosition itself.
    Position start = currentPosition;
    newGame(1, &start);
    startEngineMoveIfDue();
}

void resetClock() {
    showStatus("Game clock reset.");
    restartGameClock();
    invalidateClockButtons();
}

void toggleArrows() {
    // Redrawn at once so the arrows appear or vanish without waiting for the next move.
    toggleGuiSetting("DisplayArrows", &guiSettings.DisplayArrows, IDM_DISPLAY_ARROWS);
    redrawBoard();
}

void toggleSearchInfo() { toggleGuiSetting("DisplayInfo", &guiSettings.DisplayInfo, IDM_DISPLAY_INFO); }
void toggleWhitePov() { toggleGuiSetting("EvalWhitePOV", &guiSettings.EvalWhitePOV, IDM_EVAL_WHITE_POV); }
// No flag copy exists for this one: only the stored setting and the menu check change.
void toggleLastMove() { toggleGuiSetting("ShowLastMove", nullptr, IDM_HIGHLIGHT_LAST_MOVE); }

void flipBoard() {
    // Flipping is not stored in the settings; it lasts only for this view.
    boardView.flipped = boardView.flipped ? 0 : 1;
    check(IDM_FLIP_BOARD, boardView.flipped);
    redrawBoard();
}

void toggleAutoFlip() {
    // Names and board are refreshed only when auto-flip is turned on; turning it off leaves the
    // current orientation.
    if (!toggleGuiSetting("AutoFlip", &guiSettings.AutoFlip, IDM_AUTO_FLIP)) return;
    updatePlayerNames();
    redrawBoard();
}

void setEngineSide(EngineSide side) {
    engineSide = side;
    updatePlayerNames();
    // With no engine or both engines, a finished game is set running again so play can go on. For
    // example, after 1-0, choosing Two Player reopens the game.
    if (side == EngineNone || side == EngineBoth) gameResult = Running;
    startEngineMoveIfDue();
}

void engineWhite() { setEngineSide(EngineWhite); }
void engineBlack() { setEngineSide(EngineBlack); }
void engineBoth() { setEngineSide(EngineBoth); }
void engineOff() { setEngineSide(EngineNone); }

void clearHashCommand() {
    clearHashStopped();
    postStatusMessage("Cleared Hash");
}

void togglePonder() {
    bool on = toggleGuiSetting("Ponder", nullptr, IDM_PONDER);
    // Both the stored setting and the engine's own flag change, so the next search sees the new
    // choice.
    engine.ponderEnabled = on;
    // A ponder search still in progress is aborted when pondering is turned off. Whether work is
    // pending is read under engine.mutex, and the lock's scope ends before stopSearch is called.
    if (!on && engine.ponderState.load() != NotPondering) {
        bool busy;
        {
            std::lock_guard<std::mutex> lock(engine.mutex);
            busy = engine.current.pending != 0;
        }
        if (busy) stopSearch(engine, StopAbort);
    }
}

void displayTTEntry() { describeTTEntry(engine.tt, currentPosition); }

void mirrorBoard() {
    Position mirrored;
    // Written into a separate Position and then assigned, so the transform never reads from the
    // board it is writing.
    transformPosition(currentPosition, mirrored, 1);
    currentPosition = mirrored;
    redrawBoard();
}

// Passing the turn in check would leave the king to be taken, a board that no
// search or rule can handle: it is refused as an illegal move is.
void playNullMove() {
    if (currentPosition.checkers) {
        beep(0);
        return;
    }
    // Recorded with the position before the pass, then made; the list is trimmed and the move
    // display refreshed after the board changes.
    appendMoveToRecord(currentGame, NullMove, currentPosition);
    makeNullMove(currentPosition);
    trimMoveList();
    updateMoveInfo(currentPosition, true);
}

void analyzeMode() { setPanelMode(PanelAnalyze); }
void bookMode() { setPanelMode(PanelBook); }
void bench() { runBench(); }
void stopAndReport() { engine.stop.store(StopAndReport); }

void toggleHashTableUse() {
    // Flipped in the search switches, which only code sends; the menu check follows it.
    searchSwitches.useHashTable = searchSwitches.useHashTable ? 0 : 1;
    check(IDM_TOGGLE_HASH_TABLE, searchSwitches.useHashTable);
}

void analysisWindow() { openAnalysisWindow(false); }
void copyTranscript() { copyToClipboard(ClipboardKind::Transcript); }
void copyPosition() { copyToClipboard(ClipboardKind::Position); }
void setupBoard() { toggleSetupMode(); }
void displayEval() { showEvaluation(currentPosition); }
void displayQuiescence() { showQuiescence(currentPosition); }
void displayTablebaseProbe() { showTablebaseProbe(currentPosition); }

// Searched front to back by findMenuCommand, so each id should appear once; a second entry with
// the same id would never be reached.
constexpr MenuCommand Commands[] = {
    // "&File"
    {IDM_LOAD_PGN, loadPgnCommand},
    {IDM_SAVE_PGN, saveGameCommand},
    {IDM_LOAD_EPD, loadEpdCommand},
    {IDM_NEXT_GAME, nextGameCommand},
    {IDM_PREVIOUS_GAME, previousGameCommand},
    {IDM_EXIT, exitProgram},
    // "&Edit"
    {IDM_COPY_PGN, copyTranscript},
    {IDM_PASTE_PGN, pasteTranscriptCommand},
    {IDM_COPY_FEN, copyPosition},
    {IDM_PASTE_FEN, pastePositionCommand},
    {IDM_UNDO_PASTE, undoPasteCommand},
    {IDM_SETUP_BOARD, setupBoard},
    // "&Game"
    {IDM_NEW_GAME, newStandardGame},
    {IDM_CONTINUE_GAME, nothing},
    {IDM_TAKE_BACK, nothing},
    {IDM_OFFER_DRAW, offerDraw},
    {IDM_RESIGN, resignGame},
    {IDM_NEW_CHESS960, newChess960Game},
    // "&Time"
    {IDM_SET_TIME_CONTROL, openTimeDialog},
    {IDM_RESET_CLOCK, resetClock},
    // "&Options"
    {IDM_ANALYSIS_WINDOW, analysisWindow},
    {IDM_DISPLAY_ARROWS, toggleArrows},
    {IDM_DISPLAY_INFO, toggleSearchInfo},
    {IDM_EVAL_WHITE_POV, toggleWhitePov},
    {IDM_HIGHLIGHT_LAST_MOVE, toggleLastMove},
    {IDM_FLIP_BOARD, flipBoard},
    {IDM_AUTO_FLIP, toggleAutoFlip},
    {IDM_DEFAULT_SETTINGS, openGuiPreferences},
    {IDM_WINBOARD_SETTINGS, openWinboardPreferences},
    {IDM_SIZE_WINDOW_DEFAULT, sizeWindowToDefault},
    // "&Computer"
    {IDM_ENGINE_BLACK, engineBlack},
    {IDM_ENGINE_WHITE, engineWhite},
    {IDM_ENGINE_SELFPLAY, engineBoth},
    {IDM_TWO_PLAYER, engineOff},
    // "Search"
    {IDM_USER_LEVEL, openSearchDialog},
    {IDM_CLEAR_HASH, clearHashCommand},
    {IDM_PONDER, togglePonder},
    // "Develop"
    {IDM_BOOK_EDIT, openBookEditor},
    {IDM_DISPLAY_EVAL, displayEval},
    {IDM_DISPLAY_TT_ENTRY, displayTTEntry},
    {IDM_DISPLAY_QSEARCH, displayQuiescence},
    {IDM_DISPLAY_MOVE_INFO, showMoveInfo},
    {IDM_DISPLAY_TB_PROBE, displayTablebaseProbe},
    {IDM_DISPLAY_PERFT, showPerft},
    {IDM_MIRROR_BOARD, mirrorBoard},
    {IDM_PLAY_PV, playPvCommand},
    {IDM_PLAY_NULL_MOVE, playNullMove},
    // Sent by code only.
    {IDM_PANEL_ANALYZE, analyzeMode},
    {IDM_PANEL_BOOK, bookMode},
    {IDM_RUN_BENCH, bench},
    {IDM_STOP_AND_REPORT, stopAndReport},
    {IDM_TOGGLE_HASH_TABLE, toggleHashTableUse},
};

}  // namespace

// Gives the whole table, in order, without copying it.
std::span<const MenuCommand> menuCommandTable() { return Commands; }

// A linear scan that returns the first entry with the id, or null when none has it.
const MenuCommand* findMenuCommand(int id) {
    for (const MenuCommand& c : Commands)
        if (c.id == id) return &c;
    return nullptr;
}

void onMenuCommand(int id) {
    GameAction action;
    // The run-time switch items come first. An id from IDM_SWITCH_FIRST to IDM_SWITCH_LAST becomes
    // a switch index from 0 to 12; for example, 1405 toggles switch 5.
    if (id >= IDM_SWITCH_FIRST && id <= IDM_SWITCH_LAST) {
        toggleSearchSwitch(id - IDM_SWITCH_FIRST);
        return;
    }
    // Each choice menu returns true when the id is one of its own, and the || stops at the first
    // that takes it.
    if (onChoiceCommand(hashChoiceMenu, id) || onChoiceCommand(depthChoiceMenu, id) ||
        onChoiceCommand(threadChoiceMenu, id))
        return;
    // Ids found nowhere are ignored.
    if (const MenuCommand* command = findMenuCommand(id)) command->action();
}
