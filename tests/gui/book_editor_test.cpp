// The opening book editor on temporary books: its counts, the build options
// and their clamping, building from the sample games through the save filter,
// saving, loading and clearing, and the files it leaves whole.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "book/book_build.h"
#include "book/book_file.h"
#include "book/book_test_support.h"
#include "engine/startup.h"
#include "gui/book_editor.h"
#include "gui/resource_ids.h"
#include "tests/file_size_limit.h"
#include "tests/gui/gui_fixture.h"
#include "tests/program_file_lock.h"

namespace {

using namespace booktest;

const std::string SampleGames = std::string(VELKIN_TESTDATA) + "/games/sf-eth.pgn";

// The sample games file that both the reference builds and the dialog's Add PGN read, so their
// position counts can be compared.
class BookEditorTest : public GuiTest {
public:
    // Every build goes through the one temporary book of the program directory.
    ProgramFileLock temporaryBookLock{"book-build"};

    // The globals are copied before anything changes them, so TearDown puts back the values from
    // before the test and not the shortened 40-game, 6-move build.
    void SetUp() override {
        GuiTest::SetUp();
        savedOptions = bookBuildOptions;
        savedFilter = bookSaveFilter;
        std::memcpy(savedStart, startDirectory, sizeof savedStart);
        createOpeningBook();
        bookBuildOptions.maxGames = 40;  // a quick build
        bookBuildOptions.maxMoves = 6;
    }
    // A fresh empty book is created again so the next test does not see this test's positions.
    // remove_all is used because one of the temporary paths is a directory.
    void TearDown() override {
        bookBuildOptions = savedOptions;
        bookSaveFilter = savedFilter;
        std::memcpy(startDirectory, savedStart, sizeof savedStart);
        createOpeningBook();
        for (const std::string& p : files) std::filesystem::remove_all(p);
        GuiTest::TearDown();
    }

    // Each path is recorded in files, so it is deleted in TearDown even when an assertion fails
    // part-way through.
    std::string temporary(const std::string& name) {
        files.push_back(tempPath("editor_" + name));
        return files.back();
    }

    // Opens "Book Edit"; the user's part runs while the dialog is open.
    FakeDialog& edit(const std::function<void(FakeDialog&, DialogLogic&)>& user) {
        // The callback is set before the menu command, so it runs while the modal dialog is open.
        // The dialog returned is the last one the host recorded.
        host.onDialog = user;
        onMenuCommand(IDM_BOOK_EDIT);
        return host.dialogs.back();
    }
    // The button list is captured by value, so the lambda can outlive the caller's vector. Buttons
    // are pressed in the order given.
    static std::function<void(FakeDialog&, DialogLogic&)> pressing(std::vector<int> buttons) {
        return [buttons](FakeDialog& d, DialogLogic& logic) {
            for (int id : buttons) d.press(logic, id);
        };
    }

    // The positions of the sample games that pass the filter, as the book
    // builder and the book file make them without the dialog.
    int positionsPassing(int minGames, float white, float black) {
        // The reference count comes from a build without the dialog. The book is emptied again
        // afterwards so the test starts empty. Each saved position is one fixed-size record, so
        // file size divided by BookRecordSize gives the count.
        createOpeningBook();
        buildBookFromPgn(SampleGames);
        std::string path = temporary("reference.obk");
        EXPECT_TRUE(saveBook(*openingBook, path, minGames, white, black));
        createOpeningBook();
        return int(readBytes(path).size() / BookRecordSize);
    }

    std::vector<std::string> files;

private:
    BookBuildOptions savedOptions;
    BookSaveFilter savedFilter;
    char savedStart[sizeof startDirectory];
};

}  // namespace

TEST_F(BookEditorTest, ShowsTheBookAndClampsTheBuildOptions) {
    for (const char* moves : {"e4", "e4 e5", "d4"}) {
        Position p = after(moves);
        addBookPosition(*openingBook, p, 1, true);
    }
    setSetting(activeSettings, "BookPath", "Current.obk");
    // With the default filter, the percent fields show 50 and 40.
    bookSaveFilter = BookSaveFilter{};
    FakeDialog& d = edit([](FakeDialog& d, DialogLogic& logic) {
        struct Case {
            int id;
            const char* typed;
        };
        for (Case c : {Case{IDC_BOOK_MAX_MOVES, "45"}, Case{IDC_BOOK_FIRST_MOVE, "0"}, Case{IDC_BOOK_MAX_GAMES, "70"},
                       Case{IDC_BOOK_MIN_GAMES, "0"}}) {
            d.texts[c.id] = c.typed;
            // Each change notification stores the typed value at once, clamped. 45 moves becomes
            // 30, first move 0 becomes 1, min games 0 becomes 1, and 70 games is kept.
            logic.onCommand(d, c.id, 0x300);  // EN_CHANGE
        }
        d.press(logic, IDC_BOOK_DONE);
    });
    EXPECT_EQ(host.dialogNames.back(), RES_DIALOG_BOOK);
    // The count text ends with a space when the dialog opens. After a build or a clear it has
    // none.
    EXPECT_EQ(d.texts[IDC_BOOK_COUNT], "# of Positions in Book: 3 ");
    EXPECT_EQ(d.texts[IDC_BOOK_FREE], "(200000 free)");
    EXPECT_EQ(d.texts[IDC_BOOK_PATH], "Current.obk");
    EXPECT_EQ(d.texts[IDC_BOOK_WHITE_PERCENT], "50");
    EXPECT_EQ(d.texts[IDC_BOOK_BLACK_PERCENT], "40");
    EXPECT_TRUE(d.ended);
    EXPECT_EQ(bookBuildOptions.maxMoves, 30);
    EXPECT_EQ(bookBuildOptions.firstMove, 1);
    EXPECT_EQ(bookBuildOptions.maxGames, 70);
    EXPECT_EQ(bookSaveFilter.minGames, 1);

    // The options are kept for the next opening.
    edit([](FakeDialog& d, DialogLogic& logic) {
        EXPECT_EQ(d.texts[IDC_BOOK_MAX_MOVES], "30");
        EXPECT_EQ(d.texts[IDC_BOOK_MAX_GAMES], "70");
        d.texts[IDC_BOOK_MAX_MOVES] = "0";
        logic.onCommand(d, IDC_BOOK_MAX_MOVES, 0x300);
        // Cancel does not undo the clamped value of 1, because it was stored on the change
        // notification.
        d.press(logic, DialogIdCancel);
    });
    EXPECT_EQ(bookBuildOptions.maxMoves, 1);
}

TEST_F(BookEditorTest, AddPgnKeepsThePositionsThatPassTheFilter) {
    // The loose filter keeps positions seen once at any score. The strict one needs two games and
    // the given percentages.
    const int loose = positionsPassing(1, 0, 0);
    const int strict = positionsPassing(2, 50, 40);
    ASSERT_GT(strict, 0);
    // If the filter did not reduce the count, a build that ignored it would pass unnoticed.
    ASSERT_LT(strict, loose) << "the filter must matter for this check";

    host.chosenFiles = {SampleGames};
    bookSaveFilter = BookSaveFilter{1, 0, 0};
    FakeDialog& d = edit([](FakeDialog& d, DialogLogic& logic) {
        d.texts[IDC_BOOK_MIN_GAMES] = "2";
        logic.onCommand(d, IDC_BOOK_MIN_GAMES, 0x300);
        d.texts[IDC_BOOK_WHITE_PERCENT] = "50";
        d.texts[IDC_BOOK_BLACK_PERCENT] = "40";
        d.press(logic, IDC_BOOK_ADD_PGN);
        d.press(logic, IDC_BOOK_DONE);
    });
    EXPECT_EQ(host.fileDialogPatterns.back(), "*.pgn");
    EXPECT_EQ(openingBook->positionCount, strict);
    EXPECT_EQ(d.texts[IDC_BOOK_COUNT], "# of Positions in Book: " + std::to_string(strict));
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "Finished Adding .PGN");
    EXPECT_FALSE(std::filesystem::exists(bookFilePath(BookBuildTemporaryFile))) << "the temporary book is deleted";
    EXPECT_EQ(bookSaveFilter.whiteMinPercent, 50.0f);
    EXPECT_EQ(bookSaveFilter.blackMinPercent, 40.0f);
    EXPECT_EQ(currentGame.plyCount, 0) << "a build ends with a new game";
}

TEST_F(BookEditorTest, SaveClearAndLoadRoundTrip) {
    host.chosenFiles = {SampleGames};
    edit(pressing({IDC_BOOK_ADD_PGN}));
    const int built = openingBook->positionCount;
    ASSERT_GT(built, 0);

    // Save As: the chosen path becomes the book path in force.
    const std::string saved = temporary("saved.obk");
    host.chosenFiles = {saved};
    edit(pressing({IDC_BOOK_SAVE_AS}));
    EXPECT_EQ(getSetting(activeSettings, "BookPath"), saved);
    // One record per built position shows that Save As wrote the whole book, unfiltered.
    EXPECT_EQ(int(readBytes(saved).size()), built * BookRecordSize);

    // Clear asks first; No keeps the book.
    host.boxAnswer = GuiAnswerNo;
    edit(pressing({IDC_BOOK_CLEAR}));
    EXPECT_EQ(openingBook->positionCount, built);
    EXPECT_EQ(host.boxes.back(),
              "Clear Book?|If you made any new book entries, they will be lost if not saved. Really Clear Book?");
    host.boxAnswer = GuiAnswerYes;
    // This is taken before the clear, because the free text is not refreshed when the book is
    // cleared.
    const int freeBefore = BookOverflowCount - openingBook->overflowUsed;
    FakeDialog& cleared = edit(pressing({IDC_BOOK_CLEAR}));
    EXPECT_EQ(openingBook->positionCount, 0);
    EXPECT_EQ(cleared.texts[IDC_BOOK_COUNT], "# of Positions in Book: 0");
    EXPECT_EQ(cleared.texts[IDC_BOOK_FREE], "(" + std::to_string(freeBefore) + " free)")
        << "the free count keeps the text it was opened with";
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT), "Book Cleared");

    host.chosenFiles = {saved};
    // Loading a book writes to stdout. The capture keeps that out of the test log, and the
    // captured text is not checked.
    testing::internal::CaptureStdout();
    FakeDialog& loaded = edit(pressing({IDC_BOOK_LOAD}));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(host.fileDialogPatterns.back(), "*.obk");
    EXPECT_EQ(openingBook->positionCount, built);
    EXPECT_EQ(loaded.texts[IDC_BOOK_COUNT], "# of Positions in Book: " + std::to_string(built))
        << "the loaded book's count, while the dialog is open";

    // Save writes to the book path, a relative one in the start directory.
    const std::string directory = temporary("start");
    std::filesystem::create_directory(directory);
    // snprintf truncates to the buffer and always terminates it.
    std::snprintf(startDirectory, sizeof startDirectory, "%s", directory.c_str());
    setSetting(activeSettings, "BookPath", "relative.obk");
    edit(pressing({IDC_BOOK_SAVE}));
    EXPECT_EQ(readBytes(directory + "/relative.obk"), readBytes(saved));
}

TEST_F(BookEditorTest, FailedWritesKeepTheOldFileAndTheBook) {
    Position p = after("e4");
    addBookPosition(*openingBook, p, 1, true);
    const std::string path = temporary("kept.obk");
    // A known one-record file, so any change after a failed save can be seen byte for byte.
    writeBytes(path, record(42, 7));
    setSetting(activeSettings, "BookPath", path);
    {
        // The scope ends the zero size limit before the file is read back and before the next
        // build.
        FileSizeLimit fullDisk(0);
        edit(pressing({IDC_BOOK_SAVE}));
    }
    EXPECT_EQ(readBytes(path), record(42, 7));

    // A build whose filtered copy cannot be written keeps what it built.
    host.chosenFiles = {SampleGames};
    {
        FileSizeLimit fullDisk(0);
        edit(pressing({IDC_BOOK_ADD_PGN}));
    }
    // The book held one position before. More than one shows the build's positions stayed although
    // saving the filtered copy failed.
    EXPECT_GT(openingBook->positionCount, 1) << "the book is not emptied";
}
