// Move list texts and their upkeep in the list box.
#include "gui/move_list.h"

#include <cstdio>
#include <cstring>

#include "chess/make_move.h"
#include "engine/new_game.h"
#include "gui/main_window.h"
#include "gui/resource_ids.h"

MoveListState moveListState;

namespace {

bool startsWithBlack(const GameRecord& record) { return record.startPosition.sideToMove == Black; }

// A slot filled by a reader may lack its final zero.
std::string plyText(const GameRecord& record, int ply) {
    // Plies outside the record or the slots give an empty text. strnlen keeps the copy within
    // MoveTextSize.
    if (ply < 0 || ply >= record.plyCount || ply >= GameRecordSlots) return {};
    const char* text = record.moveText[ply];
    return std::string(text, strnlen(text, MoveTextSize));
}

// Lines needed to show the first plies of the record.
int linesFor(const GameRecord& record, int plies) {
    if (plies <= 0) return 0;
    return startsWithBlack(record) ? (plies + 2) / 2 : (plies + 1) / 2;
}

int pliesCoveredBy(const GameRecord& record, int line) {
    int end = startsWithBlack(record) ? 2 * line - 1 : 2 * line;
    return end < record.plyCount ? end : record.plyCount;
}

void listOp(void (*op)(GuiHost&)) {
    if (interfaceVisible()) op(*guiHost());
}

void listAdd(const std::string& text) {
    if (interfaceVisible()) guiHost()->listAdd(GuiWindow::Panel, IDC_MOVE_LIST, text.c_str());
    // Counted even with no interface, so the line count keeps following the record.
    moveListState.lineCount++;
}

void listDeleteLast() {
    if (moveListState.lineCount <= 0) return;
    moveListState.lineCount--;
    if (interfaceVisible()) guiHost()->listDelete(GuiWindow::Panel, IDC_MOVE_LIST, moveListState.lineCount);
}

}  // namespace

std::string moveListLineText(const GameRecord& record, int line) {
    char text[MoveListLineSize];
    int first = startsWithBlack(record) ? 2 * line - 3 : 2 * line - 2;
    if (startsWithBlack(record) && line == 1) {
        std::snprintf(text, sizeof text, "%d.          |  %s  ", line, plyText(record, 0).c_str());
    } else if (first + 1 < record.plyCount) {
        std::snprintf(text, sizeof text, "%d. %s  |  %s", line, plyText(record, first).c_str(),
                      plyText(record, first + 1).c_str());
    } else {
        std::snprintf(text, sizeof text, "%d. %s  ", line, plyText(record, first).c_str());
    }
    return text;
}

int addMoveListLine(const GameRecord& record, int line) {
    listAdd(moveListLineText(record, line));
    return pliesCoveredBy(record, line);
}

void fillMoveList(const GameRecord& record) {
    listOp([](GuiHost& host) { host.listReset(GuiWindow::Panel, IDC_MOVE_LIST); });
    moveListState.lineCount = 0;
    // Adds lines until the plies covered reach the record's count; an empty record adds none.
    for (int line = 1, covered = 0; covered < record.plyCount; line++) covered = addMoveListLine(record, line);
    moveListState.pliesShown = record.plyCount;
}

void syncMoveList(bool update) {
    const GameRecord& record = currentGame;
    int ply = currentPosition.ply;
    // The line holding the current ply; the selection below uses it zero-based.
    int line = startsWithBlack(record) ? (ply + 2) / 2 : (ply + 1) / 2;
    if (update) {
        int shown = moveListState.pliesShown, count = record.plyCount;
        // The same count rebuilds the last line in place. One more ply drops the last line when
        // the new ply falls on it, then adds that line again. Any other change refills the list.
        if (shown == count) {
            if (moveListState.lineCount > 0) {
                listDeleteLast();
                addMoveListLine(record, moveListState.lineCount + 1);
            }
        } else if (count == shown + 1) {
            if (linesFor(record, shown) == linesFor(record, count)) listDeleteLast();
            addMoveListLine(record, linesFor(record, count));
        } else {
            fillMoveList(record);
        }
        moveListState.pliesShown = count;
    }
    int selected = line - 1 > 0 ? line - 1 : 0;
    if (interfaceVisible()) guiHost()->listSelect(GuiWindow::Panel, IDC_MOVE_LIST, selected);
}

void trimMoveList() {
    int ply = currentPosition.ply;
    // Nothing is deleted while the list fits the current ply. Otherwise lines go down to ply / 2:
    // at ply 4 with 5 lines, 3 are removed.
    if (moveListState.lineCount <= (ply + 1) / 2) return;
    while (moveListState.lineCount > ply / 2) listDeleteLast();
}
