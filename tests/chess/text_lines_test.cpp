// The one text line reader: every kind of line end, the byte-order mark at
// the start of any line, NUL bytes as blanks, and lines longer than a piece.
#include "chess/text_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chess/pgn.h"
#include "chess/position_list.h"
#include "chess/test_setup.h"

namespace {

using namespace std::string_literals;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

FileHandle fileHolding(const std::string& bytes) {
    FileHandle file(std::tmpfile());
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
        std::rewind(file.get());
    }
    return file;
}

const std::string Mark = "\xEF\xBB\xBF";

const struct LineCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // as readTextLine gives them
    std::string text;                // the pieces one after another
} LineCases[] = {
    {"LF", "a\nb\n", {"a", "b"}, "a\nb\n"},
    {"CR LF", "a\r\nb\r\n", {"a", "b"}, "a\nb\n"},
    {"lone CR", "a\rb\r", {"a", "b"}, "a\nb\n"},
    {"lone CR, last line without one", "a\rb", {"a", "b"}, "a\nb"},
    {"two lone CRs hold an empty line", "a\r\rb", {"a", "", "b"}, "a\n\nb"},
    {"CR LF twice", "a\r\n\r\nb", {"a", "", "b"}, "a\n\nb"},
    {"LF then CR", "a\n\rb", {"a", "", "b"}, "a\n\nb"},
    {"mixed", "a\nb\r\nc\rd", {"a", "b", "c", "d"}, "a\nb\nc\nd"},
    {"a lone line end", "\r", {""}, "\n"},
    {"empty", "", {}, ""},
    {"mark", Mark + "a\nb", {"a", "b"}, "a\nb"},
    {"mark and CR", Mark + "a\rb\r", {"a", "b"}, "a\nb\n"},
    {"mark alone", Mark, {}, ""},
    {"mark before an empty line", Mark + "\n", {""}, "\n"},
    {"mark that breaks off after one byte", "\xEF" "a\n", {"\xEF" "a"}, "\xEF" "a\n"},
    {"mark that breaks off after two bytes", "\xEF\xBB" "a\n", {"\xEF\xBB" "a"}, "\xEF\xBB" "a\n"},
    {"mark that breaks off at the end", "\xEF\xBB", {"\xEF\xBB"}, "\xEF\xBB"},
    // Files saved with a mark and joined end to end.
    {"mark on a later line", "a\n" + Mark + "b\n", {"a", "b"}, "a\nb\n"},
    {"mark after a lone CR and after CR LF", "a\r" + Mark + "b\r\n" + Mark + "c", {"a", "b", "c"}, "a\nb\nc"},
    {"mark before an empty later line", "a\n" + Mark + "\n" + Mark, {"a", ""}, "a\n\n"},
    {"mark within a line is text", "a" + Mark + "b\n", {"a" + Mark + "b"}, "a" + Mark + "b\n"},
    {"a second mark is text", Mark + Mark + "a\n", {Mark + "a"}, Mark + "a\n"},
    {"mark that breaks off on a later line", "a\n\xEF\xBB" "b\n", {"a", "\xEF\xBB" "b"}, "a\n\xEF\xBB" "b\n"},
    {"NUL", "a\0b\nc\n"s, {"a b", "c"}, "a b\nc\n"},
    {"NUL before CR", "a\0\rb"s, {"a ", "b"}, "a \nb"},
};

std::vector<std::string> linesOf(const std::string& bytes) {
    FileHandle file = fileHolding(bytes);
    std::vector<std::string> lines;
    TextReadPlace place;
    std::string line;
    while (readTextLine(file.get(), place, line)) lines.push_back(line);
    return lines;
}

std::string piecesOf(const std::string& bytes, size_t size) {
    FileHandle file = fileHolding(bytes);
    std::string text;
    TextReadPlace place;
    std::vector<char> piece(size);
    while (size_t n = readLinePiece(file.get(), place, piece.data(), size)) {
        EXPECT_EQ(std::string(piece.data()).size(), n);
        text.append(piece.data(), n);
    }
    return text;
}

TEST(TextLines, EveryLineEndMarkAndNulReadsTheSameWholeOrInPieces) {
    for (const LineCase& c : LineCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(linesOf(c.bytes), c.lines);
        // Pieces of one byte, of a few bytes and of whole lines.
        for (size_t size : {2u, 3u, 4u, 4096u}) EXPECT_EQ(piecesOf(c.bytes, size), c.text) << size;
    }
}

// A line longer than any piece comes in pieces that end where the line does;
// the rest of a line that is not wanted is dropped up to its line end, CR too.
TEST(TextLines, LongLinesComeInPiecesAndTheirRestCanBeDropped) {
    std::string longLine(5000, 'x');
    EXPECT_EQ(linesOf(longLine + "\r" + "y\r"), (std::vector<std::string>{longLine, "y"}));

    FileHandle file = fileHolding(Mark + "abcdef\rghi\r\nj");
    TextReadPlace place;
    char piece[4];
    ASSERT_EQ(readLinePiece(file.get(), place, piece, sizeof piece), 3u);
    EXPECT_STREQ(piece, "abc");
    skipRestOfLine(file.get(), place);
    ASSERT_EQ(readLinePiece(file.get(), place, piece, sizeof piece), 3u);
    EXPECT_STREQ(piece, "ghi");
    skipRestOfLine(file.get(), place);
    ASSERT_EQ(readLinePiece(file.get(), place, piece, sizeof piece), 1u);
    EXPECT_STREQ(piece, "j");
    EXPECT_EQ(readLinePiece(file.get(), place, piece, sizeof piece), 0u);
}

// A reader that starts within a line read elsewhere takes the bytes of a mark
// as text: the mark stands only at a line's start.
TEST(TextLines, AReaderInTheMiddleOfAFileKeepsTheMarkBytes) {
    FileHandle file = fileHolding(Mark + "a\n");
    TextReadPlace place{false};
    std::string line;
    ASSERT_TRUE(readTextLine(file.get(), place, line));
    EXPECT_EQ(line, Mark + "a");
}

// Texts of the bytes that matter, in every order: what the pieces of every
// size give, one after another, is the text with its line ends, mark and NUL
// bytes read as the rules say, and the whole lines are its lines.
std::string readAsText(const std::string& bytes) {
    std::string text;
    bool lineStart = true;
    for (size_t i = 0; i < bytes.size(); i++) {
        if (lineStart && bytes.compare(i, Mark.size(), Mark) == 0) i += Mark.size();
        lineStart = false;
        if (i >= bytes.size()) break;
        char c = bytes[i];
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += c == '\r' ? '\n' : c == '\0' ? ' ' : c;
        lineStart = c == '\r' || c == '\n';
    }
    return text;
}

std::vector<std::string> linesOfText(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

TEST(TextLines, RandomTextsReadAsTheRulesSay) {
    const char alphabet[] = {'a', '\r', '\n', '\0', '\xEF', '\xBB', '\xBF'};
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 2000; round++) {
        std::string bytes = round % 3 == 0 ? Mark : "";
        for (size_t n = next() % 24; n > 0; n--) bytes += alphabet[next() % sizeof alphabet];
        std::string text = readAsText(bytes);
        ASSERT_EQ(linesOf(bytes), linesOfText(text)) << round;
        for (size_t size : {2u, 3u, 5u, 64u}) ASSERT_EQ(piecesOf(bytes, size), text) << round << " " << size;
    }
}

// ------------------------------------------------------------ the readers

std::string withLineEnds(const std::string& text, const std::string& end) {
    std::string out;
    for (char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
}

std::string writeFile(const std::string& name, const std::string& bytes) {
    std::string path = (std::filesystem::path(testing::TempDir()) / ("text_lines_" + name)).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

const struct FileForm {
    const char* what;
    std::string mark, end;
} FileForms[] = {
    {"LF", "", "\n"},           {"CR LF", "", "\r\n"},           {"lone CR", "", "\r"},
    {"mark and LF", Mark, "\n"}, {"mark and CR LF", Mark, "\r\n"}, {"mark and lone CR", Mark, "\r"},
};

// The game readers find every game and its first tag whatever the line ends
// and with a byte-order mark before the first tag: a FEN tag there sets up
// its game.
TEST(TextLines, GamesReadTheSameInEveryForm) {
    initChessOnce();
    const std::string games = "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n[Event \"a\"]\n[White \"A1\"]\n\n"
                              "1. e4 Kd7\n2. Kd2 *\n\n"
                              "[Event \"b\"]\n[White \"A2\"]\n\n1. d4\nd5 *\n";
    for (const FileForm& form : FileForms) {
        SCOPED_TRACE(form.what);
        std::string path = writeFile("games.pgn", form.mark + withLineEnds(games, form.end));
        std::vector<char> movetext(PgnMovetextSize);
        PgnHeader header;
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
        ASSERT_EQ(readPgnGame(movetext.data(), file.get(), header, 1), 1);
        EXPECT_STREQ(header.fen, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
        EXPECT_STREQ(header.white, "A1");
        EXPECT_NE(std::string(movetext.data()).find("1. e4 Kd7\n2. Kd2 *"), std::string::npos) << movetext.data();
        file.reset(std::fopen(path.c_str(), "r"));
        ASSERT_EQ(readPgnGame(movetext.data(), file.get(), header, 2), 2);
        EXPECT_STREQ(header.white, "A2");
        EXPECT_NE(std::string(movetext.data()).find("1. d4\nd5 *"), std::string::npos) << movetext.data();
        file.reset(std::fopen(path.c_str(), "r"));
        EXPECT_EQ(readPgnGame(movetext.data(), file.get(), header, 3), 2);
    }
}

// Files saved with a byte-order mark and joined end to end: the mark before a
// later game's first tag hides neither that tag nor the game's start, and the
// mark before a later position line leaves its position whole.
TEST(TextLines, FilesJoinedEndToEndKeepEveryFirstLine) {
    initChessOnce();
    const std::string fen = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";
    const std::string games = Mark + "[Event \"a\"]\n\n1. e4 e5 1-0\n" + Mark + "[FEN \"" + fen +
                              "\"]\n[SetUp \"1\"]\n\n1. O-O Kd7 *\n" + Mark + "[White \"c\"]\n\n1. d4 0-1\n";
    std::string path = writeFile("joined.pgn", games);
    std::vector<char> movetext(PgnMovetextSize);
    PgnHeader header;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
    ASSERT_EQ(readPgnGame(movetext.data(), file.get(), header, 2), 2);
    EXPECT_STREQ(header.fen, fen.c_str());
    EXPECT_NE(std::string(movetext.data()).find("1. O-O Kd7 *"), std::string::npos) << movetext.data();
    file.reset(std::fopen(path.c_str(), "r"));
    ASSERT_EQ(readPgnGame(movetext.data(), file.get(), header, 3), 3);
    EXPECT_STREQ(header.white, "c");
    file.reset(std::fopen(path.c_str(), "r"));
    EXPECT_EQ(readPgnGame(movetext.data(), file.get(), header, 4), 3);

    std::string positions = writeFile("joined.epd", Mark + "8/8/8/8/8/8/8/K6k w - - 1-0\n" + Mark +
                                                         "8/5k2/8/8/8/2R5/5K2/8 b - - 0 1 0-1\r\n");
    PositionList list{};
    allocatePositionList(list, 10);
    list.count = 0;
    loadEpdFile(list, positions.c_str());
    ASSERT_EQ(list.count, 2);
    EXPECT_STREQ(list.records[1].text, "8/5k2/8/8/8/2R5/5K2/8 b - - 0 1 0-1");
    EXPECT_NE(list.records[1].position.occupied, 0u);
}

// Position lists take one record per line, its text without the line end.
TEST(TextLines, PositionListsReadTheSameInEveryForm) {
    initChessOnce();
    const std::string lines[] = {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 \"0.7\";", "8/8/8/8/8/8/8/K6k w - -;",
                                 "8/5k2/8/8/8/2R5/5K2/8 b - - 0 1 1-0"};
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    for (const FileForm& form : FileForms) {
        SCOPED_TRACE(form.what);
        std::string path = writeFile("positions.epd", form.mark + withLineEnds(text, form.end));
        PositionList list{};
        allocatePositionList(list, 10);
        list.count = 0;
        loadEpdFile(list, path.c_str());
        ASSERT_EQ(list.count, 3);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(std::string(list.records[i].text), lines[i]);
            EXPECT_NE(list.records[i].position.occupied, 0u) << i;
        }
        EXPECT_FLOAT_EQ(list.records[2].result, 1.0f);
    }
}

}  // namespace
