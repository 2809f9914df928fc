// The book table: set values and statistics, chains in the overflow pool,
// removal at every place of a chain, the full pool, and copying a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/opening_book.h"
#include "book/book_test_support.h"

namespace {

using namespace booktest;

// Every chainKey(i) lands in bucket 5, for example 5 + 2 * BookBucketCount for i = 2. Dividing the
// key by BookBucketCount gives i back, which the removal test uses to predict each key's value.
constexpr uint64_t Bucket = 5;
constexpr uint64_t chainKey(int i) { return Bucket + uint64_t(i) * BookBucketCount; }

// Walks from the bucket's own slot along next links. It stops at null or at an empty entry, so an
// empty bucket yields an empty chain.
std::vector<uint64_t> chainOf(const OpeningBook& book, int bucket) {
    std::vector<uint64_t> keys;
    for (const BookEntry* e = &book.buckets[bucket]; e && !e->isEmpty(); e = e->next) keys.push_back(e->key);
    return keys;
}

using OpeningBookTable = BookTest;

TEST_F(OpeningBookTable, SamePositionTwiceKeepsOneEntryWithTheLastValue) {
    Position pos = after("e4");
    // The last argument is the silent flag, so false shows a message. The message carries the
    // bucket number and the value. A second store of the same position reports the old and new
    // value and keeps one entry.
    ASSERT_TRUE(addBookPosition(book(), pos, 2, false));
    int bucket = bookBucketOf(pos.hash);
    EXPECT_EQ(status(), "Position Added. " + std::to_string(bucket) + "\nValue 2");
    ASSERT_TRUE(addBookPosition(book(), pos, -1, false));
    EXPECT_EQ(status(), "Position Exists. " + std::to_string(bucket) + "\nValue was 2 now -1");
    EXPECT_EQ(book().positionCount, 1);
    const BookEntry* entry = findBookEntry(book(), bookKeyOf(pos));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, -1);
    EXPECT_EQ(pos.hash, bookKeyOf(pos));
    EXPECT_EQ(pos.pawnKingHash, computePawnKingHash(pos.board));
}

// In Uci mode nothing is shown even with the silent flag off. With it on, Gui mode shows nothing
// either, even for removals of absent keys.
TEST_F(OpeningBookTable, MessagesOnlyInTheGraphicalModeAndNeverWhenSilent) {
    runMode = Uci;
    addBookEntry(book(), 77, 1, White, false);
    removeBookKey(book(), 78, false);
    EXPECT_EQ(status(), "");
    runMode = Gui;
    addBookEntry(book(), 79, 1, White, true);
    removeBookKey(book(), 80, true);
    EXPECT_EQ(status(), "");
}

// Four results give two wins, a draw and a loss on one entry. The value switches to
// StatisticsValue and the mover is recorded as White.
TEST_F(OpeningBookTable, StatisticsCountGamesForTheMover) {
    Position pos = after("e4");  // moved into by White
    addBookPosition(book(), pos, MoverWon, true);
    addBookPosition(book(), pos, MoverDrew, true);
    addBookPosition(book(), pos, MoverLost, true);
    addBookPosition(book(), pos, MoverWon, true);
    const BookEntry* e = findBookEntry(book(), pos.hash);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value, StatisticsValue);
    EXPECT_EQ(e->mover, White);
    EXPECT_EQ(e->wins, 2);
    EXPECT_EQ(e->draws, 1);
    EXPECT_EQ(e->losses, 1);
    EXPECT_EQ(book().positionCount, 1);
}

// A result on a key set to 0 turns it into statistics. Any other set value survives, while the
// loss is still counted and the mover becomes Black.
TEST_F(OpeningBookTable, GameResultsTurnOnlyAZeroValueIntoStatistics) {
    struct Case {
        int16_t setValue;
        int16_t valueAfterResult;
    };
    for (Case c : {Case{0, StatisticsValue}, Case{2, 2}, Case{-1, -1}, Case{100, 100}}) {
        createOpeningBook();
        addBookEntry(book(), 42, c.setValue, FromFileMover, true);
        addBookEntry(book(), 42, MoverLost, Black, true);
        const BookEntry* e = findBookEntry(book(), 42);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->value, c.valueAfterResult) << c.setValue;
        EXPECT_EQ(e->losses, 1);
        EXPECT_EQ(e->mover, Black);
    }
}

// The cases cover the chain's head alone, the head with one or two followers, the middle entry and
// the tail.
TEST_F(OpeningBookTable, RemovingFromEveryPlaceOfAChain) {
    struct Case {
        const char* name;
        int chainLength;
        int removed;
        std::vector<uint64_t> left;
    };
    const std::vector<Case> cases = {
        {"lone first entry", 1, 0, {}},
        {"first of two", 2, 0, {chainKey(1)}},
        {"first of three", 3, 0, {chainKey(1), chainKey(2)}},
        {"middle of three", 3, 1, {chainKey(0), chainKey(2)}},
        {"last of three", 3, 2, {chainKey(0), chainKey(1)}},
    };
    for (const Case& c : cases) {
        createOpeningBook();
        for (int i = 0; i < c.chainLength; i++) addBookEntry(book(), chainKey(i), int16_t(i + 1), White, true);
        ASSERT_TRUE(removeBookKey(book(), chainKey(c.removed), false)) << c.name;
        EXPECT_EQ(status(), "Position Removed. 5\nValue was " + std::to_string(c.removed + 1)) << c.name;
        EXPECT_EQ(chainOf(book(), int(Bucket)), c.left) << c.name;
        EXPECT_EQ(book().positionCount, c.chainLength - 1) << c.name;
        EXPECT_EQ(findBookEntry(book(), chainKey(c.removed)), nullptr) << c.name;
        for (uint64_t key : c.left) {
            const BookEntry* e = findBookEntry(book(), key);
            ASSERT_NE(e, nullptr) << c.name;
            // Key i was stored with value i + 1. Each survivor must still carry its own value,
            // whichever slot it sits in after the removal.
            EXPECT_EQ(e->value, int16_t(key / BookBucketCount + 1)) << c.name;
        }
    }
}

TEST_F(OpeningBookTable, RemovingAnAbsentKeySaysSoAndChangesNothing) {
    addBookEntry(book(), chainKey(0), 1, White, true);
    EXPECT_FALSE(removeBookKey(book(), chainKey(1), false));
    EXPECT_EQ(status(), "Position does not exist. 5\n");
    EXPECT_EQ(book().positionCount, 1);
    // chainKey(1) + 1 falls into bucket 6, which holds nothing.
    EXPECT_FALSE(removeBookKey(book(), chainKey(1) + 1, true));  // an empty bucket
}

// The new key goes into the bucket that held the removed head. It must not inherit that head's two
// wins.
TEST_F(OpeningBookTable, AKeyStoredAfterARemovalStartsWithNoGames) {
    addBookEntry(book(), chainKey(0), MoverWon, White, true);
    addBookEntry(book(), chainKey(0), MoverWon, White, true);
    removeBookKey(book(), chainKey(0), true);
    addBookEntry(book(), chainKey(1), MoverLost, Black, true);
    const BookEntry* e = findBookEntry(book(), chainKey(1));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->wins, 0);
    EXPECT_EQ(e->losses, 1);
    EXPECT_EQ(e->mover, Black);
}

// NoScore is refused both as a new key and as an update to an existing one.
TEST_F(OpeningBookTable, EmptyMarkIsNeverStoredAsAValue) {
    EXPECT_FALSE(addBookEntry(book(), 9, NoScore, White, true));
    EXPECT_EQ(book().positionCount, 0);
    addBookEntry(book(), 9, 1, White, true);
    EXPECT_FALSE(addBookEntry(book(), 9, NoScore, White, true));
    ASSERT_NE(findBookEntry(book(), 9), nullptr);
    EXPECT_EQ(findBookEntry(book(), 9)->value, 1);
}

// Keys 1 to capacity fill every bucket and the whole overflow pool. After that a new key is
// refused with "Book Full!" even with the silent flag on. Updating a stored key still succeeds.
TEST_F(OpeningBookTable, FullPoolRefusesNewKeysEvenSilentlyButKeepsUpdating) {
    const int capacity = BookBucketCount + BookOverflowCount;
    for (int i = 1; i <= capacity; i++) ASSERT_TRUE(addBookEntry(book(), uint64_t(i), 1, White, true)) << i;
    EXPECT_EQ(book().overflowUsed, BookOverflowCount);
    EXPECT_EQ(book().positionCount, capacity);
    clearStatus();
    EXPECT_FALSE(addBookEntry(book(), uint64_t(capacity + 1), 1, White, true));
    EXPECT_EQ(status(), "Book Full!");
    EXPECT_EQ(book().positionCount, capacity);
    EXPECT_EQ(findBookEntry(book(), uint64_t(capacity + 1)), nullptr);
    EXPECT_TRUE(addBookEntry(book(), uint64_t(capacity), -2, White, true));
    EXPECT_EQ(findBookEntry(book(), uint64_t(capacity))->value, -2);
    // A removed chain entry is not handed out again.
    removeBookKey(book(), uint64_t(capacity), true);
    EXPECT_FALSE(addBookEntry(book(), uint64_t(capacity + 1), 1, White, true));
}

// The copy's chain entries past the head must lie in the copy's own overflow pool. Removing from
// the copy must leave the original's three keys in place.
TEST_F(OpeningBookTable, CopyKeepsItsChainsInsideItself) {
    for (int i = 0; i < 3; i++) addBookEntry(book(), chainKey(i), int16_t(i), White, true);
    addBookEntry(book(), chainKey(1), MoverDrew, Black, true);
    OpeningBook copy;
    copyOpeningBook(book(), copy);
    EXPECT_EQ(copy.positionCount, 3);
    EXPECT_EQ(copy.overflowUsed, book().overflowUsed);
    EXPECT_EQ(chainOf(copy, int(Bucket)), chainOf(book(), int(Bucket)));
    // The head lives in the bucket array, not in the pool, so it is skipped.
    for (const BookEntry* e = &copy.buckets[Bucket]; e; e = e->next) {
        if (e == &copy.buckets[Bucket]) continue;
        EXPECT_GE(e, copy.overflow.get());
        EXPECT_LT(e, copy.overflow.get() + BookOverflowCount);
    }
    EXPECT_EQ(findBookEntry(copy, chainKey(1))->draws, 1);
    removeBookKey(copy, chainKey(1), true);
    EXPECT_EQ(chainOf(book(), int(Bucket)), (std::vector<uint64_t>{chainKey(0), chainKey(1), chainKey(2)}));
}

}  // namespace
