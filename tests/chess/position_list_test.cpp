// Position lists: allocation presets, EPD loading with result values, the
// record's text cut, list capacity, over-long lines and appended texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "chess/fen.h"
#include "chess/perft.h"
#include "chess/position_list.h"
#include "chess/test_setup.h"

namespace {

// Prefixes each name with "poslist_" inside the gtest temporary directory, so these files do not
// clash with files that other test files write there.
std::string tempPath(const std::string& name) {
    return (std::filesystem::path(testing::TempDir()) / ("poslist_" + name)).string();
}

// Binary mode writes every byte as given, so "\r" and "\0" reach the loader unchanged; trunc drops
// whatever an earlier run left.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The list is value-initialised before allocation, so count starts at zero.
PositionList makeList(int capacity) {
    PositionList list{};
    allocatePositionList(list, capacity);
    return list;
}

TEST(PositionList, AllocationPresetsEveryRecord) {
    PositionList list{};
    // A non-zero cursor shows that allocation leaves cursor and count as they were and only sets
    // up the records.
    list.cursor = 3;
    list.count = 0;
    allocatePositionList(list, 50);
    ASSERT_EQ(list.capacity, 50);
    EXPECT_EQ(list.cursor, 3);
    EXPECT_EQ(list.count, 0);
    for (int i = 0; i < list.capacity; i++) {
        const PositionRecord& r = list.records[i];
        // Every fresh record gets result 0.5, the same value a loaded line without any result word
        // keeps.
        EXPECT_FLOAT_EQ(r.result, 0.5f);
        EXPECT_STREQ(r.caption, "");
        EXPECT_EQ(r.position.occupied, 0u);
        EXPECT_EQ(r.position.checkers, 0u);
        EXPECT_EQ(r.position.pieceSquareSum, 0);
        for (Bitboard b : r.position.pieces) EXPECT_EQ(b, 0u);
    }
    // With capacity zero the list is full from the start, so the append that follows must leave
    // count at 0.
    allocatePositionList(list, 0);
    EXPECT_EQ(list.capacity, 0);
    appendPositionText(list, "8/8/8/8/8/8/8/K6k w - -", 1);
    EXPECT_EQ(list.count, 0);
}

// The keys and board tables must be set up before any line can be parsed into a position.
TEST(PositionList, EpdLinesLoadWithTheirResults) {
    initChessOnce();
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
    // More than 127 characters, so its record text is cut; index 7 is checked at the end of the
    // test.
    const std::string longLine = start + " bm e4; id \"" + std::string(250, 'x') + "\";";  // 300+ characters
    // The loader must drop the rest of this line up to its line end; otherwise the leftover bytes
    // would be read as further records and the count would not match.
    const std::string hugeLine = start + " id \"" + std::string(5000, 'y') + "\";";  // beyond the line buffer
    struct Case {
        std::string line;
        float result;
        bool position;
    };
    // Results come from a quoted c9 word ("1-0" gives 1, "0-1" gives 0, "1/2-1/2" gives 0.5), from
    // a quoted number after the clocks, or from a bare result word after the four position fields.
    // A line that is no position still takes a record, with an empty board.
    const Case cases[] = {
        {start + " bm e4; c9 \"1-0\";", 1.0f, true},
        {start + " bm e4;", 0.5f, true},
        {"8/8/8/8/8/8/8/K6k w - - c9 \"0-1\";", 0.0f, true},
        {"8/8/8/8/8/8/8/K6k b - - c9 \"1/2-1/2\";", 0.5f, true},
        {"8/8/4k3/8/8/4K3/8/8 w - - 0 1 \"0.750\";", 0.75f, true},
        {"not a position at all", 0.5f, false},
        {"", 0.5f, false},
        {longLine, 0.5f, true},
        {hugeLine, 0.5f, true},
        {start + " c9 \"1-0\";\r", 1.0f, true},
        // A zero byte reads as a blank; the line after it is still a line of its own.
        {std::string("8/8/8/8/8/8/8/K6k w - -", 23) + std::string(1, '\0') + " junk", 0.5f, true},
        {"8/8/8/8/8/8/8/K6k b - - c9 \"0-1\";", 0.0f, true},
        // A result word after the four position fields is the line's result, not its clock.
        {start + " 1-0", 1.0f, true},
        {"8/8/8/8/8/8/8/K6k b - - 0-1", 0.0f, true},
        {"8/8/8/8/8/8/8/K6k w - - 1/2-1/2", 0.5f, true},
    };
    std::string file;
    for (const Case& c : cases) file += c.line + "\n";
    std::string path = tempPath("results.epd");
    writeFile(path, file);

    PositionList list = makeList(200);
    loadEpdFile(list, path.c_str());
    // Lines and records match one to one, so record i is checked against case i.
    ASSERT_EQ(list.count, int(std::size(cases)));  // the huge line gives one record, not several
    for (int i = 0; i < list.count; i++) {
        const Case& c = cases[i];
        const PositionRecord& r = list.records[i];
        // The expected text is the raw line with each NUL read as a blank and trailing CRs
        // removed, then cut to its first 127 characters.
        std::string line = c.line;
        std::replace(line.begin(), line.end(), '\0', ' ');
        while (!line.empty() && line.back() == '\r') line.pop_back();
        EXPECT_EQ(std::string(r.text), line.substr(0, 127)) << i;
        EXPECT_FLOAT_EQ(r.result, c.result) << i;
        // Loading sets no game result code; every record stays Running.
        EXPECT_EQ(r.resultCode, Running) << i;
        if (c.position) {
            CastlingInfo castling{};
            Position expected{};
            // The record's own stored text is parsed again, so hash and board must match the
            // position that this text names.
            ASSERT_TRUE(parseFen(expected, r.text, castling)) << i;
            EXPECT_EQ(r.position.hash, expected.hash) << i;
            EXPECT_EQ(r.position.occupied, expected.occupied) << i;
        } else {
            EXPECT_EQ(r.position.occupied, 0u) << i;
        }
    }
    // The 300-plus character line is cut at exactly 127 characters.
    EXPECT_EQ(std::strlen(list.records[7].text), 127u);
}

// A file with 250 lines fills a list of capacity 200 with its first 200 lines, in file order.
TEST(PositionList, FileLongerThanTheListFillsItOnly) {
    initChessOnce();
    std::string file;
    // Each line carries its own index, so the first and last records show which lines were kept
    // and in what order.
    for (int i = 0; i < 250; i++) file += "8/8/8/8/8/8/8/K6k w - - id \"line " + std::to_string(i) + "\";\n";
    std::string path = tempPath("250.epd");
    writeFile(path, file);
    PositionList list = makeList(200);
    loadEpdFile(list, path.c_str());
    ASSERT_EQ(list.count, 200);
    EXPECT_EQ(std::string(list.records[0].text), "8/8/8/8/8/8/8/K6k w - - id \"line 0\";");
    EXPECT_EQ(std::string(list.records[199].text), "8/8/8/8/8/8/8/K6k w - - id \"line 199\";");
    // A full list takes no more lines.
    loadEpdFile(list, path.c_str());
    // The second load finds the list full and adds no record.
    EXPECT_EQ(list.count, 200);
}

// The training list is loaded again and again: a line that is not a position
// must not pass for the position an earlier load left in its record.
TEST(PositionList, ReloadedListKeepsNoEarlierPositionUnderALineThatIsNone) {
    initChessOnce();
    std::string positions = tempPath("positions.epd"), junk = tempPath("junk.epd");
    writeFile(positions, "8/8/8/8/8/8/8/K6k w - -;\n");
    writeFile(junk, "not a position\n");
    PositionList list = makeList(10);
    loadEpdFile(list, positions.c_str());
    ASSERT_NE(list.records[0].position.occupied, 0u);
    // Resetting count reuses the records without reallocating, so record 0 still holds the earlier
    // position until the next load overwrites it.
    list.count = 0;
    loadEpdFile(list, junk.c_str());
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.records[0].position.occupied, 0u);
    // The record's castling pointer is cleared too, not left pointing at the earlier line's rook
    // data.
    EXPECT_EQ(list.records[0].position.castling, nullptr);
}

// Every record castles with the rooks its own line names, whatever the lines
// read after it name: an inner rook's right is written with its file and
// plays as that rook's, also beside boards whose rooks stand in the corners.
TEST(PositionList, RecordsKeepTheRooksOfTheirOwnLine) {
    initChessOnce();
    const struct {
        const char* line;
        const char* written;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/1R2K1RR w GB - 0 1", "4k3/8/8/8/8/8/8/1R2K1RR w GQ - 0 1"},
        {"rr2k1r1/8/8/8/8/8/8/4K3 b b - 0 1", "rr2k1r1/8/8/8/8/8/8/4K3 b b - 0 1"},
        {"1r2k1rr/8/8/8/8/8/8/RR2K1R1 w BGbg - 0 1", "1r2k1rr/8/8/8/8/8/8/RR2K1R1 w KBgq - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
    };
    std::string text;
    // Each line gets " 0.5" as its result word.
    for (const auto& c : cases) text += std::string(c.line) + " 0.5\n";
    std::string path = tempPath("inner_rooks.epd");
    writeFile(path, text);
    PositionList list = makeList(10);
    loadEpdFile(list, path.c_str());
    ASSERT_EQ(list.count, int(std::size(cases)));
    for (int i = 0; i < list.count; i++) {
        SCOPED_TRACE(cases[i].line);
        const Position& read = list.records[i].position;
        // Corner rooks are written as K/Q/k/q and inner rooks by their file. For example, on
        // 1R2K1RR the b-rook is the outermost queenside rook and is written Q, while the g-rook
        // stands inside the h-rook and keeps G.
        EXPECT_EQ(fenOf(read), cases[i].written);
        CastlingInfo own{};
        // A depth-2 perft on the record must equal one on a fresh parse with its own CastlingInfo.
        // This shows that castling from the record uses its own rook squares, even after the later
        // lines were parsed.
        EXPECT_EQ(perft(read, 2), perft(positionFromFen(cases[i].line, own), 2));
    }
}

// An unopenable path adds no record.
TEST(PositionList, MissingFileAddsNothing) {
    PositionList list = makeList(10);
    loadEpdFile(list, tempPath("no_such_file.epd").c_str());
    EXPECT_EQ(list.count, 0);
}

// Appending stores the text and depth only: result keeps its preset and the board is not parsed.
TEST(PositionList, AppendedTextsKeepOrderDepthAndCut) {
    PositionList list = makeList(3);
    appendPositionText(list, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 16);
    appendPositionText(list, "8/8/4kpp1/3p4/p6P/2B4P/8/6K1 b - - 0 2", 21);
    ASSERT_EQ(list.count, 2);
    EXPECT_STREQ(list.records[0].text, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_STREQ(list.records[1].text, "8/8/4kpp1/3p4/p6P/2B4P/8/6K1 b - - 0 2");
    EXPECT_EQ(list.records[0].depth, 16u);
    EXPECT_EQ(list.records[1].depth, 21u);
    EXPECT_FLOAT_EQ(list.records[1].result, 0.5f);
    EXPECT_EQ(list.records[1].position.occupied, 0u);

    // Appended texts are cut to 127 characters, as loaded lines are.
    std::string longText(300, 'a');
    appendPositionText(list, longText.c_str(), 5);
    EXPECT_EQ(std::string(list.records[2].text), longText.substr(0, 127));
    // The list holds 3 records, so this fourth append is ignored.
    appendPositionText(list, "one too many", 1);
    EXPECT_EQ(list.count, 3);
}

}  // namespace
