// Protocol lines as words: commands and parameters are whole words, numbers
// read as scanf reads them, whole lines of any length, and command-line switches.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/command_words.h"
#include "engine/startup.h"

// The blanks after the first word and the CR LF at the end are dropped. The single blanks inside
// the FEN are kept, so "8/8/8 w - -" comes back as written.
TEST(ProtocolWords, SplitsOnBlanksTabsAndLineEnds) {
    Words words = splitWords("  go\twtime  1000 \r\n");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0], "go");
    EXPECT_EQ(words[1], "wtime");
    EXPECT_EQ(words[2], "1000");
    EXPECT_TRUE(splitWords(" \t\r\n").empty());
    EXPECT_EQ(firstWord("  quit now"), "quit");
    EXPECT_EQ(textAfterFirstWord("setboard  8/8/8 w - -\r\n"), "8/8/8 w - -");
}

TEST(ProtocolWords, KeywordsMatchWholeWordsOnly) {
    // The path holds "going" and "quitter". A substring search would find "go" and "quit" in it; a
    // whole-word match finds neither.
    Words words = splitWords("setoption name SyzygyPath value /tb/going/quitter");
    EXPECT_FALSE(hasWord(words, "go"));
    EXPECT_FALSE(hasWord(words, "quit"));
    // The words are indexed from 0, so "value" is at 3 (setoption, name, SyzygyPath, value). A
    // search that starts at 4 finds nothing and returns -1.
    EXPECT_EQ(findWord(words, "value"), 3);
    EXPECT_EQ(findWord(words, "value", 4), -1);
    // The end index is exclusive: words 1 and 2 are joined with one blank.
    EXPECT_EQ(joinWords(words, 1, 3), "name SyzygyPath");
}

TEST(ProtocolWords, NumbersReadLikeScanf) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Leading blanks are skipped and trailing junk is ignored ("6x" gives 6). Text with no leading
    // digits fails. Values out of range are clamped to the int32 bounds instead of failing.
    const Case cases[] = {
        {"12", true, 12},   {"-7", true, -7},   {"+5", true, 5},          {"6x", true, 6},
        {" 9", true, 9},    {"x6", false, 0},   {"", false, 0},           {"99999999999", true, INT32_MAX},
        {"-99999999999", true, INT32_MIN},
    };
    for (const Case& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(readInt(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    double d = 0;
    EXPECT_TRUE(readDouble("2500.5", d));
    EXPECT_DOUBLE_EQ(d, 2500.5);
    Words words = splitWords("go wtime 1500 btime");
    int32_t v = 0;
    EXPECT_TRUE(readIntAfter(words, "wtime", v));
    EXPECT_EQ(v, 1500);
    EXPECT_FALSE(readIntAfter(words, "btime", v)) << "a keyword at the end has no value";
    EXPECT_FALSE(readIntAfter(words, "winc", v));
}

TEST(ProtocolWords, WholeLinesOfAnyLength) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::string longLine = "position startpos moves";
    while (longLine.size() < 20000) longLine += " e2e4";
    // The first line ends in CR LF, which is stripped. The last line has no line end, yet it is
    // still returned; only the read after it fails.
    std::fputs((longLine + "\r\nisready\nlast").c_str(), file);
    std::rewind(file);
    std::string line;
    ASSERT_TRUE(readWholeLine(file, line));
    EXPECT_EQ(line, longLine) << "a long line is read whole, its tail is no command of its own";
    ASSERT_TRUE(readWholeLine(file, line));
    EXPECT_EQ(line, "isready");
    ASSERT_TRUE(readWholeLine(file, line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(readWholeLine(file, line));
    std::fclose(file);
}

// A NUL byte ends the line's text but not the line; an overlong line is
// dropped whole with its start kept for the report; CR LF ends a line.
TEST(ProtocolWords, LinesWithNulBytesOverlongLinesAndCarriageReturns) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::string overlong = "position startpos moves";
    while (overlong.size() <= MaxProtocolLineLength) overlong += " e2e4";
    // The length 34 is given because the literal holds NUL bytes. It is "hello\0junk\n" (11) + "go
    // depth 1\r\n" (12) + "\0\n" (2) + "isready\r\n" (9). The "\0\n" gives an empty line.
    std::string input = std::string("hello\0junk\ngo depth 1\r\n\0\nisready\r\n", 34) + overlong + "\nquit";
    std::fwrite(input.data(), 1, input.size(), file);
    std::rewind(file);
    struct Expected {
        LineRead read;
        const char* text;
    };
    const Expected expected[] = {{LineRead::Line, "hello"}, {LineRead::Line, "go depth 1"}, {LineRead::Line, ""},
                                 {LineRead::Line, "isready"}, {LineRead::TooLong, nullptr},
                                 {LineRead::Line, "quit"},   {LineRead::End, ""}};
    std::string line;
    for (const Expected& e : expected) {
        EXPECT_EQ(readProtocolLine(file, line), e.read) << (e.text ? e.text : "the overlong line");
        if (e.text) EXPECT_EQ(line, e.text);
        else EXPECT_EQ(line, overlong.substr(0, MaxProtocolLineLength)) << "its start, for the report";
    }
    std::fclose(file);
}

TEST(ProtocolWords, CommandLineSwitches) {
    struct Case {
        const char* commandLine;
        const char* name;
        bool found;
        int value;
    };
    // The value may be joined to the switch ("-TT512") or follow it after a blank. A switch with
    // no digits after it ("-TTx", or "-Threads" at the end) counts as not found.
    const Case cases[] = {
        {"-TT512", "-TT", true, 512},         {"-Threads4 -TT 256", "-TT", true, 256},
        {"-Threads4 -TT 256", "-Threads", true, 4}, {"-TTx", "-TT", false, 0},
        {"", "-TT", false, 0},                {"-Threads", "-Threads", false, 0},
    };
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_EQ(readCommandLineSwitch(c.commandLine, c.name, value), c.found) << c.commandLine;
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.commandLine;
        }
    }
}
