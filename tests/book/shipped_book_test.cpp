// The opening book that ships with the program: its bytes are the ones built
// from our games, it loads whole, every line in it is made of legal moves from
// the start, it answers the main first moves, and the book check finds nothing
// wrong with the opening moves themselves.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "book/book_check.h"
#include "book/book_file.h"
#include "book/book_probe.h"
#include "book/book_test_support.h"
#include "chess/attacks.h"
#include "chess/movegen.h"
#include "platform/platform.h"
#include "search/search_fixture.h"

namespace {

using namespace booktest;

const std::string ShippedBook = std::string(VELKIN_SOURCE_DIR) + "/book/" + DefaultBookFile;
// Rebuilding the book changes these on purpose (README.md says how).
constexpr int ShippedPositions = 1028;
constexpr uint64_t ShippedChecksum = 0xa5a84ed8dcccb2e9ull;
constexpr int ReachablePositions = 251;

// FNV-1a over the file's bytes.
uint64_t checksumOf(const std::string& bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
    return hash;
}

std::string lineText(const std::vector<Move>& line) {
    Position pos = positionFromFen(StartFen);
    std::string text;
    for (Move m : line) {
        if (!text.empty()) text += ' ';
        text += moveText(m, pos, San);
        makeMove(pos, m);
    }
    return text;
}

class ShippedBookTest : public BookTest {
protected:
    void SetUp() override {
        BookTest::SetUp();
        testing::internal::CaptureStdout();
        loaded = loadBook(ShippedBook);
        printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded) << printed;
    }
    bool loaded = false;
    std::string printed;
};

TEST_F(ShippedBookTest, IsTheBuiltFileAndLoadsWhole) {
    std::string bytes = readBytes(ShippedBook);
    EXPECT_EQ(checksumOf(bytes), ShippedChecksum);
    EXPECT_EQ(bytes.size(), size_t(ShippedPositions) * BookRecordSize);
    // Every record a position of its own: none merged into another on loading.
    EXPECT_EQ(book().positionCount, ShippedPositions);
    EXPECT_EQ(printed, "info string " + std::to_string(ShippedPositions) + " opening positions loaded.\n");
}

// Walks every book line from the start. Each move the book offers must pass
// the legality guard the engine applies to book moves before playing them.
void walkBook(const Position& pos, std::unordered_set<uint64_t>& reached, int& illegal) {
    Move moves[MaxMoves];
    int16_t values[MaxMoves];
    int count = probeBook(*openingBook, pos, moves, values, MaxMoves);
    for (int i = 0; i < count; i++) {
        if (!isMoveLegal(pos, moves[i], true, KindAny)) illegal++;
        Position next = pos;
        makeMove(next, moves[i]);
        if (reached.insert(bookKeyOf(next)).second) walkBook(next, reached, illegal);
    }
}

TEST_F(ShippedBookTest, EveryLineIsMadeOfLegalMovesFromTheStart) {
    std::unordered_set<uint64_t> reached;
    int illegal = 0;
    walkBook(positionFromFen(StartFen), reached, illegal);
    EXPECT_EQ(illegal, 0);
    EXPECT_EQ(int(reached.size()), ReachablePositions);
}

TEST_F(ShippedBookTest, AnswersTheMainFirstMovesWithSeveralReplies) {
    Move moves[MaxMoves];
    int16_t values[MaxMoves];
    for (const char* first : {"e4", "d4", "c4", "Nf3"}) {
        Position start = positionFromFen(StartFen);
        int firstMoves = probeBook(book(), start, moves, values, MaxMoves);
        bool offered = false;
        Position reached = after(first);
        for (int i = 0; i < firstMoves; i++) {
            Position next = start;
            makeMove(next, moves[i]);
            offered |= bookKeyOf(next) == bookKeyOf(reached);
        }
        EXPECT_TRUE(offered) << first;
        EXPECT_GE(probeBook(book(), reached, moves, values, MaxMoves), 2) << first;
    }
}

TEST_F(ShippedBookTest, BookCheckFlagsNoneOfTheFirstThreeMoves) {
    initSearchOnce();
    if (!engine.tt.buckets) resizeTT(engine.tt, uint64_t(8) << 20);
    std::string saved = platform::currentDirectory();
    std::string work = tempPath("shipped_check_dir");
    fs::remove_all(work);
    fs::create_directories(work);
    ASSERT_TRUE(platform::changeDirectory(work));  // the check writes its copy there
    BookCheckSummary summary = checkBook(positionFromFen(StartFen));
    platform::changeDirectory(saved);
    EXPECT_EQ(summary.positionsChecked, ReachablePositions + 1);
    for (const std::vector<Move>& line : summary.suspiciousLines)
        EXPECT_GT(line.size(), 3u) << lineText(line);
}

}  // namespace
