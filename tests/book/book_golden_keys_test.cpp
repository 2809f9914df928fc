// The keys book files store positions under, checked against values computed
// independently from the generator, the key draw order and the book's key rule
// by book_keys.py beside this file. A change of any of them makes every book
// file unreadable, so the values are constants here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "book/book_file.h"
#include "book/book_test_support.h"

namespace {

using namespace booktest;

struct GoldenKey {
    const char* moves;
    uint64_t key;
};

// Output of: python3 tests/book/book_keys.py
const std::vector<GoldenKey> GoldenKeys = {
    {"", 0x0679c3df28279920ull},
    {"e4", 0x7fa315382768d0d7ull},
    {"e4 c5", 0xb83ee95156b38929ull},
    {"e4 c5 e5 d5", 0x3635e2e191d0e770ull},  // en passant on d6 counts
    {"e4 e5 Nf3 Nc6 Bc4 Bc5 O-O", 0xbdb8d33cf4432e34ull},
    {"d4 Nf6 c4 e6 Nc3 Bb4 Qc2 O-O a3 Bxc3+ Qxc3 b6 Rb1", 0x1068c6340358236eull},
};

using BookGoldenKeys = BookTest;

TEST_F(BookGoldenKeys, PositionsAfterMovesHashToTheIndependentValues) {
    for (const GoldenKey& g : GoldenKeys) {
        Position pos = after(g.moves);
        EXPECT_EQ(bookKeyOf(pos), g.key) << g.moves;
        EXPECT_EQ(pos.hash, g.key) << g.moves;
    }
}

TEST_F(BookGoldenKeys, BookFileStoresThoseKeys) {
    std::vector<FileRecord> expected;
    for (const GoldenKey& g : GoldenKeys) {
        Position pos = after(g.moves);
        ASSERT_TRUE(addBookPosition(book(), pos, 1, true));
    }
    std::string path = tempPath("golden.obk");
    ASSERT_TRUE(saveBook(book(), path, 0, 0, 0));
    std::vector<FileRecord> records = recordsOf(readBytes(path));
    ASSERT_EQ(records.size(), GoldenKeys.size());
    for (const GoldenKey& g : GoldenKeys)
        EXPECT_NE(std::find(records.begin(), records.end(), FileRecord{g.key, 1}), records.end()) << g.moves;
}

}  // namespace
