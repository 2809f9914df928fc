// The book check: every book position reached once however many lines
// transpose into it, cycles and over-long lines not followed, the en-passant
// key repair written to "outBook.obk", and the book itself left unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "book/book_check.h"
#include "book/book_file.h"
#include "book/book_test_support.h"
#include "chess/movegen.h"
#include "chess/zobrist.h"
#include "platform/platform.h"
#include "search/search_fixture.h"
#include "tests/file_size_limit.h"

namespace {

using namespace booktest;

// Runs the check inside a scratch working directory, where it writes its file.
class BookCheckTest : public BookTest {
protected:
    void SetUp() override {
        BookTest::SetUp();
        initSearchOnce();  // the check searches its positions
        if (!engine.tt.buckets) resizeTT(engine.tt, uint64_t(8) << 20);
        savedDirectory = platform::currentDirectory();
        // One directory per test: ctest runs the tests in parallel processes.
        workDirectory = tempPath(std::string("check_dir_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(workDirectory);
        fs::create_directories(workDirectory);
        ASSERT_TRUE(platform::changeDirectory(workDirectory));
    }
    void TearDown() override {
        platform::changeDirectory(savedDirectory);
        BookTest::TearDown();
    }
    std::vector<FileRecord> outBook() const {
        return recordsOf(readBytes((fs::path(workDirectory) / BookCheckOutputFile).string()));
    }
    std::string savedDirectory, workDirectory;
};

std::vector<FileRecord> sorted(std::vector<FileRecord> records) {
    std::sort(records.begin(), records.end(), [](const FileRecord& a, const FileRecord& b) { return a.key < b.key; });
    return records;
}

TEST_F(BookCheckTest, WithoutSearchesEveryLineIsWalkedAndTheBookCopied) {
    for (const char* line : {"e4", "e4 e5", "e4 e5 Nf3", "e4 c5", "d4"})
        addBookEntry(book(), bookKeyOf(after(line)), MoverWon, White, true);
    addBookEntry(book(), bookKeyOf(after("c4 c5")), -1, Black, true);  // not reachable by book moves
    BookCheckSummary summary = checkBook(positionFromFen(StartFen));
    EXPECT_EQ(summary.suspicious, 0);
    EXPECT_EQ(summary.positionsChecked, 6);  // the start and five book positions
    EXPECT_EQ(status(), "Book Check Success!");
    // Every entry is written, statistics as 0; the book keeps its statistics.
    std::vector<FileRecord> expected;
    for (const char* line : {"e4", "e4 e5", "e4 e5 Nf3", "e4 c5", "d4"}) expected.push_back({bookKeyOf(after(line)), 0});
    expected.push_back({bookKeyOf(after("c4 c5")), -1});
    EXPECT_EQ(sorted(outBook()), sorted(expected));
    EXPECT_EQ(book().positionCount, 6);
    EXPECT_EQ(findBookEntry(book(), bookKeyOf(after("e4")))->value, StatisticsValue);
}

// Positions where White pushed the pawns of set s one square and Black those
// of set t, with White to move when both pushed as many.
std::string pushedPawnsFen(unsigned s, unsigned t) {
    std::string rank7, rank6, rank3, rank2;
    for (int file = 0; file < 8; file++) {
        bool black = t >> file & 1, white = s >> file & 1;
        rank7 += black ? '1' : 'p';
        rank6 += black ? 'p' : '1';
        rank3 += white ? 'P' : '1';
        rank2 += white ? '1' : 'P';
    }
    bool whiteToMove = __builtin_popcount(s) == __builtin_popcount(t);
    return "rnbqkbnr/" + rank7 + "/" + rank6 + "/8/8/" + rank3 + "/" + rank2 + "/RNBQKBNR " +
           (whiteToMove ? "w" : "b") + " KQkq - 0 1";
}

TEST_F(BookCheckTest, TranspositionsAreCheckedOnce) {
    // Sixteen pushes that can come in any order: 8! x 8! lines, 24310 positions.
    int positions = 0;
    for (unsigned s = 0; s < 256; s++)
        for (unsigned t = 0; t < 256; t++) {
            int white = __builtin_popcount(s), black = __builtin_popcount(t);
            if (white != black && white != black + 1) continue;
            positions++;
            if (s == 0 && t == 0) continue;
            ASSERT_TRUE(addBookEntry(book(), bookKeyOf(positionFromFen(pushedPawnsFen(s, t))), 0, White, true));
        }
    ASSERT_EQ(positions, 24310);
    BookCheckSummary summary = checkBook(positionFromFen(StartFen));
    EXPECT_EQ(summary.positionsChecked, positions);
    EXPECT_EQ(outBook().size(), size_t(positions - 1));
}

TEST_F(BookCheckTest, LineBackIntoItsOwnPathIsNotFollowedAgain) {
    for (const char* line : {"Nf3", "Nf3 Nf6", "Nf3 Nf6 Ng1", "Nf3 Nf6 Ng1 Ng8"})
        addBookEntry(book(), bookKeyOf(after(line)), 0, White, true);
    // The last entry is the start position itself.
    ASSERT_EQ(bookKeyOf(after("Nf3 Nf6 Ng1 Ng8")), bookKeyOf(positionFromFen(StartFen)));
    EXPECT_EQ(checkBook(positionFromFen(StartFen)).positionsChecked, 4);
}

TEST_F(BookCheckTest, LinesStopAtTheLineLimit) {
    JsfRandom random(11);
    Position pos = positionFromFen(StartFen);
    std::set<uint64_t> seen = {bookKeyOf(pos)};
    for (int ply = 0; ply < BookCheckLineLimit + 10; ply++) {
        MoveList list;
        generateLegalMoves(pos, list);
        ASSERT_GT(list.count, 0);
        makeMove(pos, list.moves[random.next() % uint64_t(list.count)]);
        ASSERT_TRUE(seen.insert(bookKeyOf(pos)).second) << "repeated at ply " << ply;
        addBookEntry(book(), bookKeyOf(pos), 0, White, true);
    }
    EXPECT_EQ(checkBook(positionFromFen(StartFen)).positionsChecked, BookCheckLineLimit + 1);
}

TEST_F(BookCheckTest, EnPassantKeyThatNoPawnCanUseIsWrittenWithoutIt) {
    struct Case {
        const char* name;
        const char* fen;
        const char* plainFen;  // the position after e4 without its en-passant square
        bool repaired;
    };
    const std::vector<Case> cases = {
        {"pinned pawn", "3k4/8/8/8/3p4/8/4P3/3R3K w - - 0 1", "3k4/8/8/8/3pP3/8/8/3R3K b - - 0 1", true},
        {"free pawn", "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", "4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1", false},
    };
    for (const Case& c : cases) {
        createOpeningBook();
        Position reached = after("e4", c.fen);
        ASSERT_EQ(reached.enPassant, 44) << c.name;  // e3
        uint64_t withEnPassant = bookKeyOf(reached);
        uint64_t plain = bookKeyOf(positionFromFen(c.plainFen));
        ASSERT_EQ(withEnPassant ^ zobrist.enPassantKeys[44], plain);
        addBookEntry(book(), withEnPassant, 1, White, true);
        checkBook(positionFromFen(c.fen));
        EXPECT_EQ(outBook(), (std::vector<FileRecord>{{c.repaired ? plain : withEnPassant, 1}})) << c.name;
        EXPECT_NE(findBookEntry(book(), withEnPassant), nullptr) << c.name;
        EXPECT_EQ(findBookEntry(book(), plain), nullptr) << c.name;
    }
}

TEST_F(BookCheckTest, FailedWriteOfTheRepairedCopyIsWhatTheUserSees) {
    addBookEntry(book(), bookKeyOf(after("e4")), 0, White, true);
    {
        FileSizeLimit fullDisk(0);
        checkBook(positionFromFen(StartFen));
    }
    EXPECT_EQ(status(), std::string("Error Saving Book : ") + BookCheckOutputFile);
    EXPECT_FALSE(fs::exists(fs::path(workDirectory) / BookCheckOutputFile));
}

TEST_F(BookCheckTest, ProtocolModesShowNothing) {
    runMode = Uci;
    addBookEntry(book(), bookKeyOf(after("e4")), 0, White, true);
    testing::internal::CaptureStdout();
    checkBook(positionFromFen(StartFen));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(status(), "");
    EXPECT_EQ(outBook().size(), 1u);
}

}  // namespace
