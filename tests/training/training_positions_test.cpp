#include "training/training_positions.h"

#include <gtest/gtest.h>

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

    logClear();
    epd("five.epd", 5);
    loadTrainingPositions({"five.epd", "missing.epd"});
    EXPECT_EQ(trainingPositions.count, 5);
    EXPECT_TRUE(contains(trainingLogText(), "Loaded Positions 0 from \"missing.epd\"\r\nLoaded 5 positions.\r\n"))
        << trainingLogText();
}

TEST_F(TrainingPositionsTest, LabelsAndResultCodesComeFromTheLines) {
    file("Training/epd/results.epd", std::string(StartFen) + " c9 \"1-0\";\n" + StartFen + " c9 \"0-1\";\n" +
                                         StartFen + " c9 \"1/2-1/2\";\n" + StartFen + " \"0.820\";\n" + StartFen +
                                         "\n");
    loadTrainingPositions({"results.epd"});
    ASSERT_EQ(trainingPositions.count, 5);
    const struct {
        float label;
        GameResult code;
    } expected[] = {{1.0f, WhiteWins}, {0.0f, BlackWins}, {0.5f, Draw}, {0.82f, Running}, {0.5f, Running}};
    for (int i = 0; i < 5; i++) {
        EXPECT_FLOAT_EQ(trainingPositions.records[i].result, expected[i].label) << i;
        EXPECT_EQ(trainingPositions.records[i].resultCode, expected[i].code) << i;
    }
}

TEST_F(TrainingPositionsTest, FilterWritesOnePositionALineAndLogsTheRunningCount) {
    std::string out = (dir / "General.epd").string();
    ChessBaseNet* net = positionNets[GeneralNetIndex];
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
    EXPECT_TRUE(contains(log, "Filtering positions from \"" + sampleGames("sf-eth.pgn") + "\" (0)\r\n")) << log;
    EXPECT_FALSE(contains(log, "Filtering positions from \"" + sampleGames("sf-eth-frc.pgn") + "\" (0)")) << log;
    EXPECT_TRUE(contains(log, "Saved " + std::to_string(lines.size()) + " positions to \"" + out + "\"\r\n")) << log;
    EXPECT_FALSE(fs::exists(platform::temporaryFileName(out)));
}

TEST_F(TrainingPositionsTest, FilterThatCannotWriteSaysSoAndLeavesNoFile) {
    std::string out = (dir / "no-such-dir" / "General.epd").string();
    std::string games = file("games.pgn", "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n");
    filterPositionsToEpd(positionNets[GeneralNetIndex], {games}, out);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(platform::temporaryFileName(out)));
    EXPECT_TRUE(contains(trainingLogText(), "Could not write \"" + out + "\"")) << trainingLogText();
    EXPECT_TRUE(contains(trainingLogText(), "No such file or directory")) << trainingLogText();
    EXPECT_FALSE(contains(trainingLogText(), "Saved ")) << trainingLogText();
}

}  // namespace
