// The key table and its actions.
#include "gui/key_table.h"

#include "book/book_check.h"
#include "book/opening_book.h"
#include "chess/make_move.h"
#include "engine/engine_threads.h"
#include "common/run_mode.h"
#include "gui/board_setup.h"
#include "gui/hash_commands.h"
#include "gui/developer_displays.h"
#include "gui/tuner_window.h"
#include "gui/main_window.h"
#include "gui/resource_ids.h"
#include "gui/search_switch_menu.h"
#include "gui/side_panel.h"
#include "gui/engine_duty.h"
#include "gui/status_hold.h"
#include "search/transposition_table.h"

namespace {

// Posts only while a host exists, so the command is dropped before the window exists and after it
// is destroyed; a posted command runs after the current key message has been handled.
void post(int id) {
    if (GuiHost* host = guiHost()) host->postCommand(id);
}

// Does nothing when no opening book is open; otherwise it stores the current position with the
// value, which keys 1 to 5 give as -2 to 2.
void addToBook(int16_t value) {
    if (!openingBook) return;
    addBookPosition(*openingBook, currentPosition, value, false);
}

// Left and Right step one ply back or forward through goToPly.
void stepBack(bool) { goToPly(currentPosition.ply - 1, true); }
void stepForward(bool) { goToPly(currentPosition.ply + 1, true); }
void bookMinus2(bool) { addToBook(-2); }
void bookMinus1(bool) { addToBook(-1); }
void bookZero(bool) { addToBook(0); }
void bookPlus1(bool) { addToBook(1); }
void bookPlus2(bool) { addToBook(2); }
void bookRemove(bool) {
    if (openingBook) removeBookPosition(*openingBook, currentPosition, false);
}
void tablebaseProbe(bool) { showTablebaseProbe(currentPosition); }
// Ctrl picks the PGN form of the command and a plain key picks the FEN form; both reach the menu
// handler as posted commands.
void copyKey(bool ctrl) { post(ctrl ? IDM_COPY_PGN : IDM_COPY_FEN); }
void pasteKey(bool ctrl) { post(ctrl ? IDM_PASTE_PGN : IDM_PASTE_FEN); }
// Only Ctrl+Z does something; a plain Z is ignored.
void undoKey(bool ctrl) {
    if (ctrl) post(IDM_UNDO_PASTE);
}
void evaluationKey(bool) { showEvaluation(currentPosition); }
void moveInfoKey(bool) { showMoveInfo(); }
void quiescenceKey(bool) { showQuiescence(currentPosition); }
void ttEntryKey(bool) { describeTTEntry(engine.tt, currentPosition); }
// The table is emptied with the engine stopped, and its analysis or move search is started again
// before the status message appears.
void clearHashKey(bool) {
    clearHashStopped();
    postStatusMessage("Cleared Hash");
}
void previousListPosition(bool) { browsePositionList(-1); }
void nextListPosition(bool) { browsePositionList(+1); }
void previousGame(bool) { post(IDM_PREVIOUS_GAME); }
void nextGame(bool) { post(IDM_NEXT_GAME); }
void tunerKey(bool) { openTunerDialog(); }
void setupKey(bool) { toggleSetupMode(); }
void checkBookKey(bool) { checkBook(currentPosition); }
void experimentKey(bool) { toggleSearchSwitch(searchSwitchRowOf("Experiment")); }

// One action for each virtual-key code, letters by upper-case code. onKeyDown scans the table in
// order and runs the first match, so a second entry for the same key would never run.
constexpr KeyAction Keys[] = {
    {GuiKeyLeft, stepBack},
    {GuiKeyRight, stepForward},
    {'1', bookMinus2},
    {'2', bookMinus1},
    {'3', bookZero},
    {'4', bookPlus1},
    {'5', bookPlus2},
    {'6', bookRemove},
    {'B', tablebaseProbe},
    {'C', copyKey},
    {'V', pasteKey},
    {'Z', undoKey},
    {'E', evaluationKey},
    {'F', moveInfoKey},
    {'Q', quiescenceKey},
    {'T', ttEntryKey},
    {'H', clearHashKey},
    {'I', previousListPosition},
    {'O', nextListPosition},
    {'K', previousGame},
    {'L', nextGame},
    {'N', tunerKey},
    {'S', setupKey},
    {'U', checkBookKey},
    {'X', experimentKey},
};

}  // namespace

std::span<const KeyAction> keyTable() { return Keys; }

void onKeyDown(int key, bool ctrlHeld) {
    // Keys typed while the engine thinks on its move are dropped, not queued.
    if (engineWorksOn(engine, SearchMode::Think)) return;
    GameAction action;
    // Board set-up takes only its own keys (A, D, W, S).
    if (mainWindowState.setupMode) {
        // Every key goes to set-up here, whether or not the table has it, so none of the table's
        // actions run while set-up mode is on.
        setupKeyDown(key);
        return;
    }
    // A key missing from the table does nothing; the Ctrl state is passed on to the action, and
    // only some actions use it.
    for (const KeyAction& k : Keys)
        if (k.key == key) {
            k.action(ctrlHeld);
            return;
        }
}
