// The key table and its actions.
#include "gui/key_table.h"

#include "book/book_check.h"
#include "book/opening_book.h"
#include "chess/make_move.h"
#include "engine/engine_threads.h"
#include "common/run_mode.h"
#include "gui/hash_commands.h"
#include "gui/later_parts.h"
#include "gui/main_window.h"
#include "gui/resource_ids.h"
#include "gui/search_switch_menu.h"
#include "gui/side_panel.h"
#include "search/transposition_table.h"

namespace {

void post(int id) {
    if (GuiHost* host = guiHost()) host->postCommand(id);
}

void addToBook(int16_t value) {
    if (!openingBook) return;
    addBookPosition(*openingBook, currentPosition, value, false);
}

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
void copyKey(bool ctrl) { post(ctrl ? IDM_COPY_PGN : IDM_COPY_FEN); }
void pasteKey(bool ctrl) { post(ctrl ? IDM_PASTE_PGN : IDM_PASTE_FEN); }
void undoKey(bool ctrl) {
    if (ctrl) post(IDM_UNDO_PASTE);
}
void evaluationKey(bool) { showEvaluation(currentPosition); }
void moveInfoKey(bool) { showMoveInfo(); }
void quiescenceKey(bool) { showQuiescence(currentPosition); }
void ttEntryKey(bool) { describeTTEntry(engine.tt, currentPosition); }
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

constexpr KeyAction Keys[] = {
    {GuiKeyLeft, stepBack, true},
    {GuiKeyRight, stepForward, true},
    {'1', bookMinus2, true},
    {'2', bookMinus1, true},
    {'3', bookZero, true},
    {'4', bookPlus1, true},
    {'5', bookPlus2, true},
    {'6', bookRemove, true},
    {'B', tablebaseProbe, true},
    {'C', copyKey, true},
    {'V', pasteKey, true},
    {'Z', undoKey, true},
    {'E', evaluationKey, true},
    {'F', moveInfoKey, true},
    {'Q', quiescenceKey, true},
    {'T', ttEntryKey, true},
    {'H', clearHashKey, true},
    {'I', previousListPosition, true},
    {'O', nextListPosition, true},
    {'K', previousGame, true},
    {'L', nextGame, true},
    {'N', tunerKey, false},
    {'S', setupKey, false},
    {'U', checkBookKey, true},
    {'X', experimentKey, true},
};

}  // namespace

std::span<const KeyAction> keyTable() { return Keys; }

void onKeyDown(int key, bool ctrlHeld) {
    // Keys typed while the engine thinks on its move are dropped, not queued.
    if (engineWorksOn(engine, SearchMode::Think)) return;
    // Board set-up takes only its own keys (A, D, W, S), which board set-up handles.
    if (mainWindowState.setupMode) return;
    for (const KeyAction& k : Keys)
        if (k.key == key) {
            k.action(ctrlHeld);
            return;
        }
}
