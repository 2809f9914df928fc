/*
 * Tests loading labelled EPD position sets into trainingPositions and filtering games into a net's
 * EPD file. Each test runs in the scratch working directory of ScratchWorkingDirTest, so the sets
 * written under "Training/epd/" are what loadTrainingPositions finds by their bare names. Results
 * are checked twice: in the loaded records or written lines, and in trainingLogText, whose lines
 * end in "\r\n". The filter tests also require that a failed or empty run keeps the earlier output
 * file and leaves no temporary file beside it.
 */
#include "training/training_positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "chess/fen.h"
#include "eval/nets/net_registry.h"
#include "platform/file_write.h"
#include "training/file_tools.h"
#include "training/training_log.h"
#include "training_test_support.h"

using namespace training_test;

namespace {

class TrainingPositionsTest : public ScratchWorkingDirTest {
protected:
    // Writes a set of `lines` copies of the start position, each followed by the quoted label;
    // with 0 lines it writes an empty file, which loads as a set of zero positions rather than as
    // an error.
    std::string epd(const std::string& name, int lines, const char* label = "0.5") {
        std::string text;
        for (int i = 0; i < lines; i++) text += std::string(StartFen) + " \"" + label + "\";\n";
        return file("Training/epd/" + name, text);
    }
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(TrainingPositionsTest, LoadReplacesEarlierPositionsAndLogsEachFile) {
    epd("ten.epd", 10);
    epd("twenty.epd", 20);
    loadTrainingPositions({"ten.epd", "twenty.epd"});
    EXPECT_EQ(trainingPositions.count, 30);
    const std::string& log = trainingLogText();
    EXPECT_TRUE(contains(log, "Loaded Positions 10 from \"ten.epd\"\r\n"
                              "Loaded Positions 20 from \"twenty.epd\"\r\n"
                              "Loaded 30 positions.\r\n"))
        << log;

    // A missing set is named as missing, and one that cannot be read with the
    // reason, not as a set without positions.
    logClear();
    // The second load must give 5, not 35: each call replaces the positions of the previous call
    // instead of adding to them.
    epd("five.epd", 5);
    epd("empty.epd", 0);
    // A directory at a set's name exercises the "cannot read" path, which is reported with its
    // reason and kept apart from a missing set.
    fs::create_directories("Training/epd/folder.epd");
    loadTrainingPositions({"five.epd", "missing.epd", "folder.epd", "empty.epd"});
    EXPECT_EQ(trainingPositions.count, 5);
    EXPECT_TRUE(contains(trainingLogText(), "Missing position set \"missing.epd\" (Training/epd/missing.epd)\r\n"
                                            "Cannot read position set \"folder.epd\" (Training/epd/folder.epd): it "
                                            "is a directory\r\n"
                                            "Loaded Positions 0 from \"empty.epd\"\r\nLoaded 5 positions.\r\n"))
        << trainingLogText();
}

// A line without a label would train the net towards a made-up draw.
TEST_F(TrainingPositionsTest, LabelsAndResultCodesComeFromTheLines) {
    file("Training/epd/results.epd", std::string(StartFen) + " c9 \"1-0\";\n" + StartFen + " c9 \"0-1\";\n" +
                                         StartFen + " c9 \"1/2-1/2\";\n" + StartFen + " \"0.820\";\n" + StartFen +
                                         "\n");
    loadTrainingPositions({"results.epd"});
    ASSERT_EQ(trainingPositions.count, 4);
    const struct {
        float label;
        GameResult code;
    } expected[] = {{1.0f, WhiteWins}, {0.0f, BlackWins}, {0.5f, Draw}, {0.82f, Running}};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(trainingPositions.records[i].result, expected[i].label) << i;
        EXPECT_EQ(trainingPositions.records[i].resultCode, expected[i].code) << i;
    }
    EXPECT_TRUE(contains(trainingLogText(), "Lines without a label skipped: 1 (Training/epd/results.epd: line 5)\r\n"))
        << trainingLogText();
}

// Lines that are not positions and labels that are not scores from 0 to 1
// are left out of the training and located by file and line.
TEST_F(TrainingPositionsTest, BadLinesAreSkippedAndLocated) {
    const std::string fen = StartFen;
    file("Training/epd/a.epd", fen + " \"0.700\";\n" + fen + " c9 \"abc\";\n" + fen + ";\n" + fen + " \"1.7\";\n" +
                                   "not a position\n" + fen + " c9 \"0-1\";\n");
    file("Training/epd/b.epd", fen + " \"-0.5\";\n" + fen + " \"0.250\";\n");
    loadTrainingPositions({"a.epd", "b.epd"});
    ASSERT_EQ(trainingPositions.count, 3);
    const float labels[] = {0.7f, 0.0f, 0.25f};
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(trainingPositions.records[i].result, labels[i]) << i;
    const std::string& log = trainingLogText();
    // The per-file counts come first, then one summary per reason that gathers the locations from
    // every file, then the total.
    EXPECT_TRUE(contains(log, "Loaded Positions 2 from \"a.epd\"\r\n"
                              "Loaded Positions 1 from \"b.epd\"\r\n"
                              "Lines that are not positions skipped: 1 (Training/epd/a.epd: line 5)\r\n"
                              "Lines without a label skipped: 1 (Training/epd/a.epd: line 3)\r\n"
                              "Lines whose label is not a number skipped: 1 (Training/epd/a.epd: line 2)\r\n"
                              "Lines whose label is outside 0 to 1 skipped: 2 (Training/epd/a.epd: line 4; "
                              "Training/epd/b.epd: line 1)\r\n"
                              "Loaded 3 positions.\r\n"))
        << log;
}

// The label is read from the whole line wherever it ends, while the record
// keeps the line's first 127 characters; a label of which only the front is
// a number is located as the other bad labels.
TEST_F(TrainingPositionsTest, LabelsAreReadFromTheWholeLine) {
    const std::string fen = StartFen;
    std::string text;
    std::vector<size_t> lengths;
    // The lengths straddle the record's text limit of PositionTextSize - 1 characters and reach
    // far beyond it, so the label always sits past the part of the line the record keeps.
    for (size_t length : {120, 127, 128, 129, 130, 131, 133, 140, 2047, 2048, 2100, 5000}) {
        std::string tail = " c9 \"0.6875\";";
        // The 7 is the five characters of ` id "` plus the closing `";`, so each line comes out at
        // exactly `length` characters, as the check below confirms.
        std::string id = " id \"" + std::string(length - fen.size() - tail.size() - 7, 'x') + "\";";
        text += fen + id + tail + "\n";
        lengths.push_back(length);
        EXPECT_EQ((fen + id + tail).size(), length);
    }
    // The id itself holds a number ("1. e4"); the loaded label must be the c9 value 0.3, not that
    // number.
    text += fen + " id \"1. e4\"; c9 \"0.3\";\n";
    text += fen + " \"0.5x\";\n" + fen + " c9 0.5x;\n" + fen + " \"0,75\";\n";
    text += fen + " id \"" + std::string(120, 'x') + "\"; c9 \"1-0x\";\n";
    file("Training/epd/long.epd", text);
    loadTrainingPositions({"long.epd"});
    // Twelve long lines plus the "1. e4" line load; the four bad labels are skipped.
    ASSERT_EQ(size_t(trainingPositions.count), lengths.size() + 1);
    for (size_t i = 0; i < lengths.size(); i++) {
        EXPECT_EQ(trainingPositions.records[i].result, 0.6875f) << lengths[i];
        // For example, a 5000-character line keeps PositionTextSize - 1 characters, while a
        // 120-character line keeps all 120.
        EXPECT_EQ(std::strlen(trainingPositions.records[i].text), std::min<size_t>(lengths[i], PositionTextSize - 1))
            << lengths[i];
    }
    EXPECT_FLOAT_EQ(trainingPositions.records[lengths.size()].result, 0.3f) << "not the number of the id";
    EXPECT_TRUE(contains(trainingLogText(), "Lines whose label is not a number skipped: 4 (Training/epd/long.epd: "
                                            "lines 14, 15, 16, 17)\r\n"))
        << trainingLogText();
}

TEST_F(TrainingPositionsTest, FilterWritesOnePositionALineAndLogsTheRunningCount) {
    std::string out = (dir / "General.epd").string();
    ChessBaseNet* net = positionNets[GeneralNetIndex];
    // Both game files feed one output file, and every line written must parse as a FEN that the
    // General net accepts.
    filterPositionsToEpd(net, {sampleGames("sf-eth.pgn"), sampleGames("sf-eth-frc.pgn")}, out);

    std::vector<std::string> lines = readLines(out);
    ASSERT_GT(lines.size(), 2u);
    for (const std::string& line : lines) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), ';') << line;
        CastlingInfo castling{};
        Position pos{};
        EXPECT_TRUE(parseFen(pos, line, castling)) << line;
        EXPECT_TRUE(net->isApplicable(pos)) << line;
    }
    const std::string& log = trainingLogText();
    // The number in parentheses is the running count of positions found; it is 0 only before the
    // first file, so the second file must show a larger number.
    EXPECT_TRUE(contains(log, "Filtering positions from \"" + sampleGames("sf-eth.pgn") + "\" (0)\r\n")) << log;
    EXPECT_FALSE(contains(log, "Filtering positions from \"" + sampleGames("sf-eth-frc.pgn") + "\" (0)")) << log;
    // The saved count must equal the number of lines actually in the file.
    EXPECT_TRUE(contains(log, "Saved " + std::to_string(lines.size()) + " positions to \"" + out + "\"\r\n")) << log;
    EXPECT_FALSE(fs::exists(platform::temporaryFileName(out)));
}

TEST_F(TrainingPositionsTest, FilterThatCannotWriteSaysSoAndLeavesNoFile) {
    // The parent folder does not exist, so the write fails; the log must then give the path and
    // the system's reason, and must not say that anything was saved.
    std::string out = (dir / "no-such-dir" / "General.epd").string();
    std::string games = file("games.pgn", "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n");
    filterPositionsToEpd(positionNets[GeneralNetIndex], {games}, out);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(platform::temporaryFileName(out)));
    EXPECT_TRUE(contains(trainingLogText(), "Could not write \"" + out + "\"")) << trainingLogText();
    EXPECT_TRUE(contains(trainingLogText(), "No such file or directory")) << trainingLogText();
    EXPECT_FALSE(contains(trainingLogText(), "Saved ")) << trainingLogText();
}

// Games that give the net no position, or are not there, leave the earlier
// file whole and say why; an empty file would leave the net's matches
// without openings.
TEST_F(TrainingPositionsTest, FilterThatFindsNothingKeepsTheEarlierFileAndSaysWhy) {
    // The existing output file must come through every case with its earlier content unchanged.
    std::string out = file("Book.epd", "an earlier position;\n");
    std::string missing = (dir / "missing.pgn").string();
    std::string openings = file("openings.pgn", "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 "
                                                "4. c3 Nf6 5. d4 exd4 6. cxd4 Bb4+ 1-0\n\n");
    const struct {
        const char* what;
        const char* net;
        std::vector<std::string> games;
        std::vector<std::string> logged;
    } cases[] = {
        {"missing games", "General", {missing, (dir / "missing2.pgn").string()},
         {"Missing games file \"" + missing + "\"\r\n", "Missing games file \"" + (dir / "missing2.pgn").string(),
          "No position of the games is for the net \"General\"; \"" + out +
              "\" is not written and its earlier file is kept\r\n"}},
        {"a folder at a games file's name", "General", {dir.string()},
         {"Cannot read games file \"" + dir.string() + "\": it is a directory\r\n",
          "No position of the games is for the net \"General\"; \"" + out +
              "\" is not written and its earlier file is kept\r\n"}},
        {"no position for the net", "QueenRookEndgame", {openings},
         {"Filtering positions from \"" + openings + "\" (0)\r\n",
          "No position of the games is for the net \"QueenRookEndgame\"; \"" + out +
              "\" is not written and its earlier file is kept\r\n"}},
    };
    // Each case either reads no games at all (missing files, a directory) or reads games none of
    // whose positions suit the net; every one must end with the same "not written" line.
    for (const auto& c : cases) {
        ChessBaseNet* net = nullptr;
        // Finds the net by name in positionNets; the test stops if the name is absent.
        for (ChessBaseNet* candidate : positionNets)
            if (candidate->name == c.net) net = candidate;
        ASSERT_NE(net, nullptr) << c.net;
        filterPositionsToEpd(net, c.games, out);
        const std::string& log = trainingLogText();
        EXPECT_EQ(readText(out), "an earlier position;\n") << c.what;
        EXPECT_FALSE(fs::exists(platform::temporaryFileName(out))) << c.what;
        for (const std::string& line : c.logged) EXPECT_TRUE(contains(log, line)) << c.what << "\n" << log;
        EXPECT_FALSE(contains(log, "Saved ")) << c.what << "\n" << log;
    }
}

}  // namespace
