// Book files: the record layout, truncated and refused records, the messages
// of a missing file in each run mode, the statistics filter of saving, saving
// through a temporary file, and byte-exact round trips of books built from games.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "book/book_build.h"
#include "book/book_file.h"
#include "book/book_test_support.h"
#include "chess/program_directory.h"
#include "platform/file_write.h"
#include "tests/file_size_limit.h"

namespace {

using namespace booktest;

const std::string TestGames = std::string(VELKIN_TESTDATA) + "/games/";

using BookFiles = BookTest;

// Captures standard output around loadBook so that the info lines can be compared or kept off the
// test log. printed may be null when the output does not matter.
bool loadQuietly(const std::string& path, std::string* printed = nullptr) {
    testing::internal::CaptureStdout();
    bool ok = loadBook(path);
    std::string out = testing::internal::GetCapturedStdout();
    if (printed) *printed = out;
    return ok;
}

TEST_F(BookFiles, RecordsAreLittleEndianKeyThenValue) {
    addBookEntry(book(), 0x0102030405060708ull, -2, White, true);
    std::string path = tempPath("layout.obk");
    // Zero for the game count and both percentages, so the filter drops nothing.
    ASSERT_TRUE(saveBook(book(), path, 0, 0, 0));
    // One record is 10 bytes: the key in little-endian order, then the value −2 as a little-endian
    // 16-bit 0xfffe.
    EXPECT_EQ(readBytes(path), std::string("\x08\x07\x06\x05\x04\x03\x02\x01\xfe\xff", 10));
    EXPECT_EQ(status(), "1 Positions Saved");
}

TEST_F(BookFiles, TruncatedLastRecordIsLeftOut) {
    std::string path = tempPath("truncated.obk");
    std::string bytes = record(11, 1) + record(12, -1) + record(13, 2).substr(0, 5);
    // Two whole records make 20 bytes, plus 5 bytes of the third. The 5 bytes are dropped and
    // reported.
    ASSERT_EQ(bytes.size(), 25u);
    writeBytes(path, bytes);
    std::string printed;
    ASSERT_TRUE(loadQuietly(path, &printed));
    EXPECT_EQ(book().positionCount, 2);
    EXPECT_EQ(findBookEntry(book(), 11)->value, 1);
    EXPECT_EQ(findBookEntry(book(), 12)->value, -1);
    EXPECT_EQ(findBookEntry(book(), 13), nullptr);
    const std::string problem = path + " is damaged: 5 bytes after the last whole record";
    // The count line comes first, then the problem on a line of its own.
    EXPECT_EQ(printed, "info string 2 opening positions loaded.\ninfo string " + problem + "\n");
    EXPECT_EQ(status(), "2 Positions Loaded\n" + problem);
}

// A file that is there but not read whole is named, with its fault, right
// after the count; the table keeps the fault for the interface's greeting
// until the next load.
TEST_F(BookFiles, FileThatIsThereButNotReadWholeIsNamedInEveryMode) {
    std::string path = tempPath("damaged.obk");
    struct Case {
        const char* what;
        bool directory;
        std::string bytes;
        std::string problem;
    };
    // An empty file, a directory at the path, and one record followed by 5 stray bytes. Each loads
    // as true with the count that could be read.
    const Case cases[] = {
        {"empty", false, "", path + " is empty"},
        {"a directory", true, "", path + " is a directory"},
        {"a record and a half", false, record(11, 1) + "abcde", path + " is damaged: 5 bytes after the last whole record"},
    };
    for (const Case& c : cases) {
        // remove_all, because an earlier case may have left a directory at the path.
        fs::remove_all(path);
        if (c.directory)
            fs::create_directory(path);
        else
            writeBytes(path, c.bytes);
        // The info lines go to standard output in every mode; only Gui also sets the status.
        for (RunMode mode : {Gui, WinBoard, Uci}) {
            runMode = mode;
            createOpeningBook();
            clearStatus();
            std::string printed;
            ASSERT_TRUE(loadQuietly(path, &printed)) << c.what;
            const std::string count = std::to_string(book().positionCount);
            EXPECT_EQ(printed, "info string " + count + " opening positions loaded.\ninfo string " + c.problem + "\n")
                << c.what << " " << mode;
            EXPECT_EQ(status(), mode == Gui ? count + " Positions Loaded\n" + c.problem : "") << c.what << " " << mode;
            EXPECT_EQ(book().loadProblem, c.problem) << c.what;
        }
    }
    fs::remove_all(path);
    // A later load of a whole file clears the kept fault.
    writeBytes(path, record(11, 1));
    ASSERT_TRUE(loadQuietly(path));
    EXPECT_EQ(book().loadProblem, "") << "a later load of a whole file";
    fs::remove(path);
}

TEST_F(BookFiles, OnlySetValuesAreLoaded) {
    struct Case {
        int16_t value;
        bool loaded;
    };
    // Values from −32768 to 100 are loaded; NoScore and 101 through 32767 are refused.
    const std::vector<Case> cases = {{100, true},    {0, true},      {-2, true},      {2, true},
                                     {-32768, true}, {NoScore, false}, {101, false}, {102, false},
                                     {103, false},   {104, false},   {32767, false}};
    std::string bytes;
    // A distinct key per case, so each value is looked up on its own.
    for (size_t i = 0; i < cases.size(); i++) bytes += record(1000 + i, cases[i].value);
    std::string path = tempPath("values.obk");
    writeBytes(path, bytes);
    std::string printed;
    ASSERT_TRUE(loadQuietly(path, &printed));
    int expected = 0;
    for (size_t i = 0; i < cases.size(); i++) {
        const BookEntry* e = findBookEntry(book(), 1000 + i);
        EXPECT_EQ(e != nullptr, cases[i].loaded) << cases[i].value;
        if (e) {
            EXPECT_EQ(e->value, cases[i].value);
            // Entries read from a file get FromFileMover, not White or Black.
            EXPECT_EQ(e->mover, FromFileMover);
            expected++;
        }
    }
    EXPECT_EQ(book().positionCount, expected);
    EXPECT_EQ(printed, "info string " + std::to_string(expected) + " opening positions loaded.\n");
}

TEST_F(BookFiles, ValueOneHundredFromAFileIsSavedUnchanged) {
    std::string in = tempPath("hundred_in.obk"), out = tempPath("hundred_out.obk");
    writeBytes(in, record(5, 100));
    ASSERT_TRUE(loadQuietly(in));
    // The filter arguments neither drop nor rewrite a value of 100 that came from a file.
    ASSERT_TRUE(saveBook(book(), out, 1, 50, 40));
    EXPECT_EQ(readBytes(out), record(5, 100));
}

TEST_F(BookFiles, LoadingMergesIntoTheBook) {
    addBookEntry(book(), 7, 2, White, true);
    addBookEntry(book(), 8, 1, White, true);
    std::string path = tempPath("merge.obk");
    writeBytes(path, record(8, -1) + record(9, 0));
    ASSERT_TRUE(loadQuietly(path));
    // Key 7 keeps its value, key 8 takes the file's −1, and key 9 is added: three positions.
    EXPECT_EQ(book().positionCount, 3);
    EXPECT_EQ(findBookEntry(book(), 7)->value, 2);
    EXPECT_EQ(findBookEntry(book(), 8)->value, -1);
}

TEST_F(BookFiles, MissingFileIsReportedWithoutWaitingInEveryMode) {
    std::string path = tempPath("no_such_book.obk");
    for (RunMode mode : {Gui, WinBoard, Uci}) {
        runMode = mode;
        clearStatus();
        addBookEntry(book(), 3, 1, White, true);
        std::string printed;
        EXPECT_FALSE(loadQuietly(path, &printed));
        // The error line is printed in every mode, the status is set only in Gui, and the entry
        // already in the book stays.
        EXPECT_EQ(printed, "info string Error Loading Book : " + path + "\n") << mode;
        EXPECT_EQ(status(), mode == Gui ? "Error Loading Opening Book.\n" + path : "") << mode;
        EXPECT_EQ(book().positionCount, 1);
    }
}

// Three keys in every bucket: the heads take one each, the overflow pool the
// first 200000 of the rest; the others do not fit and are named, in every mode.
TEST_F(BookFiles, BookLargerThanTheTableSaysSoInEveryMode) {
    std::string bytes;
    for (uint64_t k = 0; k < 3; k++)
        for (uint64_t b = 0; b < uint64_t(BookBucketCount); b++) bytes += record(b + (k << 17), 1);
    std::string path = tempPath("too_large.obk");
    writeBytes(path, bytes);
    // The book holds one key per bucket head plus BookOverflowCount overflow keys; the rest of the
    // three per bucket are refused.
    const int fits = BookBucketCount + BookOverflowCount, refused = 3 * BookBucketCount - fits;
    for (RunMode mode : {Gui, WinBoard, Uci}) {
        runMode = mode;
        createOpeningBook();
        std::string printed;
        ASSERT_TRUE(loadQuietly(path, &printed));
        EXPECT_EQ(book().positionCount, fits);
        // The "Book Full!" line with the refused count comes before the loaded count.
        EXPECT_EQ(printed, "info string Book Full! " + std::to_string(refused) + " positions not loaded.\n" +
                               "info string " + std::to_string(fits) + " opening positions loaded.\n")
            << mode;
    }
}

TEST_F(BookFiles, RelativeNamesAreFoundInTheProgramDirectory) {
    // A relative name is resolved against the program directory, and an absolute path is returned
    // unchanged.
    EXPECT_EQ(bookFilePath(DefaultBookFile), programDirectory() + "/TestBook.obk");
    std::string absolute = tempPath("absolute.obk");
    EXPECT_EQ(bookFilePath(absolute), absolute);
}

// 3 wins, 1 draw, 1 loss: 70 percent for the mover.
void addSeventyPercent(OpeningBook& book, uint64_t key, uint8_t mover) {
    // (3 + 0.5) / 5 = 70 percent. Each result code adds one game to the statistics of the same
    // key.
    for (int16_t code : {MoverWon, MoverWon, MoverWon, MoverDrew, MoverLost}) addBookEntry(book, key, code, mover, true);
}

TEST_F(BookFiles, StatisticsAreFilteredByGamesAndTheMoversPercentage) {
    struct Case {
        uint8_t mover;
        int minGames;
        float whitePercent, blackPercent;
        bool written;
    };
    // A White mover is held to whitePercent and a Black mover to blackPercent; FromFileMover is
    // treated like Black here. 70 passes at 70 and fails at 71. Five games pass minGames 5 and
    // fail at 6.
    const std::vector<Case> cases = {
        {White, 0, 70, 100, true},  {White, 0, 71, 0, false},  {Black, 0, 100, 70, true},
        {Black, 0, 0, 71, false},   {FromFileMover, 0, 100, 70, true}, {FromFileMover, 0, 0, 71, false},
        {White, 5, 0, 0, true},     {White, 6, 0, 0, false},
    };
    for (const Case& c : cases) {
        createOpeningBook();
        addSeventyPercent(book(), 21, c.mover);
        // A plain value that is written whatever the filter.
        addBookEntry(book(), 22, -1, White, true);
        std::string path = tempPath("filter.obk");
        ASSERT_TRUE(saveBook(book(), path, c.minGames, c.whitePercent, c.blackPercent));
        std::vector<FileRecord> expected;
        if (c.written) expected.push_back({21, 0});
        expected.push_back({22, -1});
        EXPECT_EQ(recordsOf(readBytes(path)), expected) << int(c.mover) << " " << c.minGames;
        // A written statistics entry is a plain 0 from then on; a filtered one stays.
        EXPECT_EQ(findBookEntry(book(), 21)->value, c.written ? 0 : StatisticsValue);
    }
}

TEST_F(BookFiles, StatisticsWithoutGamesPassOnlyAZeroFilter) {
    addBookEntry(book(), 0, 0, White, true);
    // No game is counted, so the percentage is not above zero. A 0.01 filter drops the entry and a
    // zero filter writes it as 0.
    addBookEntry(book(), 0, 104, White, true);  // a code that counts nothing
    ASSERT_EQ(findBookEntry(book(), 0)->value, StatisticsValue);
    std::string path = tempPath("nogames.obk");
    ASSERT_TRUE(saveBook(book(), path, 0, 0.01f, 0.01f));
    EXPECT_EQ(readBytes(path), "");
    ASSERT_TRUE(saveBook(book(), path, 0, 0, 0));
    EXPECT_EQ(recordsOf(readBytes(path)), (std::vector<FileRecord>{{0, 0}}));
}

TEST_F(BookFiles, FailedSaveKeepsTheOldFileAndTheBook) {
    // The disk fills up during the save: the book's 1001 records do not fit.
    std::string path = tempPath("full-disk.obk");
    writeBytes(path, record(1, 1));
    addSeventyPercent(book(), 31, White);
    for (uint64_t key = 1000; key < 2000; key++) addBookEntry(book(), key, 1, White, true);
    for (RunMode mode : {Gui, Uci}) {
        runMode = mode;
        clearStatus();
        testing::internal::CaptureStdout();
        {
            FileSizeLimit disk(4096);
            EXPECT_FALSE(saveBook(book(), path, 0, 0, 0));
        }
        std::string printed = testing::internal::GetCapturedStdout();
        // In Gui the fault shows in the status only; in other modes it is printed as an info line.
        EXPECT_EQ(status(), mode == Gui ? "Error Saving Book : " + path : "");
        EXPECT_EQ(printed, mode == Gui ? "" : "info string Error Saving Book : " + path + "\n");
        // The old file keeps its bytes, and the statistics entry is not turned into 0.
        EXPECT_EQ(readBytes(path), record(1, 1));
        EXPECT_EQ(findBookEntry(book(), 31)->value, StatisticsValue);
    }

    runMode = Gui;
    // A save into a directory that does not exist fails and creates nothing.
    std::string nowhere = tempPath("missing_dir/book.obk");
    EXPECT_FALSE(saveBook(book(), nowhere, 0, 0, 0));
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(BookFiles, SavingReplacesTheFileAndLeavesNoTemporaryFile) {
    std::string path = tempPath("replaced.obk");
    writeBytes(path, record(1, 1) + record(2, 2) + record(3, 3));
    addBookEntry(book(), 4, -2, White, true);
    ASSERT_TRUE(saveBook(book(), path, 0, 0, 0));
    // The old three records are gone: the file holds only the book's one record.
    EXPECT_EQ(readBytes(path), record(4, -2));
    EXPECT_FALSE(fs::exists(platform::temporaryFileName(path)));
}

// Builds from both sample files, saves, loads into a fresh book and saves again.
void expectByteExactRoundTrip(int minGames, float whitePercent, float blackPercent, const std::string& name) {
    createOpeningBook();
    for (const char* file : {"sf-eth.pgn", "sf-eth-frc.pgn"}) ASSERT_GT(buildBookFromPgn(TestGames + file), 0);
    ASSERT_GT(openingBook->positionCount, 1000);
    std::string first = tempPath(name + "_1.obk"), second = tempPath(name + "_2.obk");
    ASSERT_TRUE(saveBook(*openingBook, first, minGames, whitePercent, blackPercent));
    createOpeningBook();
    ASSERT_TRUE(loadQuietly(first));
    ASSERT_TRUE(saveBook(*openingBook, second, minGames, whitePercent, blackPercent));
    std::string a = readBytes(first), b = readBytes(second);
    ASSERT_GT(a.size(), 0u);
    EXPECT_EQ(a.size() % BookRecordSize, 0u);
    // Every loaded position is written back, so the second save repeats the first byte for byte,
    // even with the filter.
    EXPECT_EQ(size_t(openingBook->positionCount) * BookRecordSize, a.size());
    EXPECT_TRUE(a == b) << name;
    std::vector<FileRecord> records = recordsOf(a);
    // Records are written in bucket order, not key order.
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end(), [](const FileRecord& x, const FileRecord& y) {
        return bookBucketOf(x.key) < bookBucketOf(y.key);
    }));
}

TEST_F(BookFiles, BookBuiltFromGamesSurvivesSaveLoadSaveByteForByte) {
    expectByteExactRoundTrip(0, 0, 0, "all");
    expectByteExactRoundTrip(1, 50, 40, "filtered");
}

}  // namespace
