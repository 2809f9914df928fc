// The opening book editor (BOOK): the book's counts and path, loading,
// saving and clearing it, and adding the positions of PGN games filtered by
// how often they occur and how well their movers scored.
#pragma once

#include <string>

#include "book/opening_book.h"
#include "gui/dialog_host.h"

// Which statistics entries of a build are kept as book positions; edited by
// the dialog and kept for the whole run.
struct BookSaveFilter {
    int minGames = 1;
    float whiteMinPercent = 50;
    float blackMinPercent = 40;
};
extern BookSaveFilter bookSaveFilter;

constexpr int BookEditorMaxMove = 30;
// The file a build is filtered through, in the program's directory.
constexpr const char* BookBuildTemporaryFile = "TempGen5.obk";

class BookEditor final : public DialogLogic {
public:
    void onInit(DialogControls& dialog) override;
    bool onCommand(DialogControls& dialog, int id, int notification) override;

private:
    void readOption(DialogControls& dialog, int id);
    void addPgn(DialogControls& dialog);
    void clearBook(DialogControls& dialog);
    void loadFile(DialogControls& dialog);
    void save();
};

// Proposes the book path, saves where the user chooses and keeps that path.
void saveBookAs();
// Menu command "Book Edit".
void openBookEditor();
