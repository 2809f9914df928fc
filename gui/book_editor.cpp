// The opening book editor. Every book operation runs on the window thread
// while the dialog is modal and the engine is stopped.
#include "gui/book_editor.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "book/book_build.h"
#include "book/book_file.h"
#include "engine/engine_threads.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "gui/dialog_fields.h"
#include "gui/engine_duty.h"
#include "gui/engine_results.h"
#include "gui/gui_host.h"
#include "gui/main_window.h"
#include "gui/resource_ids.h"
#include "gui/settings_dialogs.h"
#include "platform/file_open.h"
#include "search/engine_state.h"

BookSaveFilter bookSaveFilter;

namespace {

OpeningBook& book() { return openingBook ? *openingBook : createOpeningBook(); }

void showCount(DialogControls& dialog, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, book().positionCount);
    dialog.setText(IDC_BOOK_COUNT, text);
}

// The move numbers of a build lie in 1..30.
int clampedMove(uint32_t value) { return int(std::clamp<uint32_t>(value, 1, BookEditorMaxMove)); }
int32_t asCount(uint32_t value) { return int32_t(std::min<uint32_t>(value, INT32_MAX)); }

// A relative book path is saved where the program started, as it was loaded.
std::string inStartDirectory(const std::string& path) {
    if (startDirectory[0] == '\0' || platform::filePath(path).is_absolute()) return path;
    return std::string(startDirectory) + "/" + path;
}

bool chooseFile(bool save, std::string& name, const char* description, const char* pattern) {
    GuiHost* host = guiHost();
    return host && host->chooseFile(save, name, description, pattern);
}

// Marks the editor open for as long as it runs.
struct EditorOpen {
    EditorOpen() { mainWindowState.bookEditorOpen = true; }
    ~EditorOpen() { mainWindowState.bookEditorOpen = false; }
    EditorOpen(const EditorOpen&) = delete;
    EditorOpen& operator=(const EditorOpen&) = delete;
};

}  // namespace

void BookEditor::onInit(DialogControls& dialog) {
    showCount(dialog, "# of Positions in Book: %d ");
    char text[32];
    std::snprintf(text, sizeof text, "(%d free)", BookOverflowCount - book().overflowUsed);
    dialog.setText(IDC_BOOK_FREE, text);
    dialog.setText(IDC_BOOK_PATH, getSetting(activeSettings, "BookPath"));
    showNumber(dialog, IDC_BOOK_MAX_MOVES, bookBuildOptions.maxMoves);
    showNumber(dialog, IDC_BOOK_FIRST_MOVE, bookBuildOptions.firstMove);
    showNumber(dialog, IDC_BOOK_MAX_GAMES, bookBuildOptions.maxGames);
    showNumber(dialog, IDC_BOOK_MIN_GAMES, bookSaveFilter.minGames);
    showNumber(dialog, IDC_BOOK_WHITE_PERCENT, int64_t(bookSaveFilter.whiteMinPercent));
    showNumber(dialog, IDC_BOOK_BLACK_PERCENT, int64_t(bookSaveFilter.blackMinPercent));
}

bool BookEditor::onCommand(DialogControls& dialog, int id, int) {
    switch (id) {
    case IDC_BOOK_MAX_MOVES:
    case IDC_BOOK_FIRST_MOVE:
    case IDC_BOOK_MAX_GAMES:
    case IDC_BOOK_MIN_GAMES: readOption(dialog, id); return true;
    case IDC_BOOK_DONE:
    case DialogIdCancel: dialog.end(1); return true;
    case IDC_BOOK_ADD_PGN: addPgn(dialog); return true;
    case IDC_BOOK_CLEAR: clearBook(dialog); return true;
    case IDC_BOOK_LOAD: loadFile(dialog); return true;
    case IDC_BOOK_SAVE: save(); return true;
    case IDC_BOOK_SAVE_AS: saveBookAs(); return true;
    }
    return false;
}

void BookEditor::readOption(DialogControls& dialog, int id) {
    uint32_t value = readUnsignedField(dialog, id);
    switch (id) {
    case IDC_BOOK_MAX_MOVES: bookBuildOptions.maxMoves = clampedMove(value); break;
    case IDC_BOOK_FIRST_MOVE: bookBuildOptions.firstMove = clampedMove(value); break;
    case IDC_BOOK_MAX_GAMES: bookBuildOptions.maxGames = asCount(value); break;
    case IDC_BOOK_MIN_GAMES: bookSaveFilter.minGames = std::max(asCount(value), 1); break;
    }
}

void BookEditor::addPgn(DialogControls& dialog) {
    std::string path = "*.pgn";
    if (!chooseFile(false, path, "PGN Chess Game (*.pgn)", "*.pgn")) return;
    bookSaveFilter.whiteMinPercent = float(readUnsignedField(dialog, IDC_BOOK_WHITE_PERCENT));
    bookSaveFilter.blackMinPercent = float(readUnsignedField(dialog, IDC_BOOK_BLACK_PERCENT));
    buildBookFromPgn(path);
    showStatus("Building opening book....");
    // The filter applies as the statistics are written; reading the file back
    // gives a book of plain entries. Without the file the book stays as built.
    const std::string temporary = bookFilePath(BookBuildTemporaryFile);
    if (!saveBook(book(), temporary, bookSaveFilter.minGames, bookSaveFilter.whiteMinPercent,
                  bookSaveFilter.blackMinPercent))
        return;
    createOpeningBook();
    loadBook(temporary);
    platform::removeFile(temporary);
    showStatus("Finished Adding .PGN");
    showCount(dialog, "# of Positions in Book: %d");
}

void BookEditor::clearBook(DialogControls& dialog) {
    GuiHost* host = guiHost();
    if (!host || host->messageBox("If you made any new book entries, they will be lost if not saved. Really Clear Book?",
                                  "Clear Book?", GuiBoxYesNo) != GuiAnswerYes)
        return;
    createOpeningBook();
    showStatus("Book Cleared");
    showCount(dialog, "# of Positions in Book: %d");
}

void BookEditor::loadFile(DialogControls& dialog) {
    std::string path = "*.obk";
    if (!chooseFile(false, path, "Opening Book (*.obk)", "*.obk")) return;
    loadBook(path);
    // The entries are added to those present: the count is the book's now.
    showCount(dialog, "# of Positions in Book: %d");
}

void BookEditor::save() {
    std::string path = getSetting(activeSettings, "BookPath");
    if (path.empty()) {
        saveBookAs();
        return;
    }
    saveBook(book(), inStartDirectory(path), 0, 0, 0);
}

void saveBookAs() {
    std::string path = cutText(getSetting(activeSettings, "BookPath"), DialogPathChars);
    if (!chooseFile(true, path, "Opening Book (*.obk)", "*.obk")) return;
    setSetting(activeSettings, "BookPath", path);
    saveBook(book(), path, 0, 0, 0);
}

void openBookEditor() {
    // The engine reads the book as it searches: no search runs while the table
    // is replaced, neither the one under way nor one a timer tick would start.
    PausedEngine paused;
    {
        EditorOpen open;
        paused = pauseEngine();
        BookEditor logic;
        if (GuiHost* host = guiHost()) host->runModalDialog(RES_DIALOG_BOOK, logic);
    }
    resumeEngine(paused);
}
