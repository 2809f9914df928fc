/*
 * Checks the two fixed tables of position sets field by field against expected rows, then drives
 * generation of one set built from two small position files in a scratch directory. The generation
 * tests shift file modification times relative to now, so that output freshness, the force flag
 * and missing inputs alone decide whether the set is rebuilt. The resulting line count and the
 * training log show what happened.
 */
#include "training/position_sets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "search/search_fixture.h"
#include "training/training_log.h"
#include "scoring_test_support.h"

namespace fs = std::filesystem;
using namespace trainingtest;

namespace {

// One row per set, holding only the fields that differ between sets; expectSets checks the shared
// ones as constants and takes fixCastling and depth once for a whole table.
struct ExpectedSet {
    const char* outputName;
    uint8_t pgnFlag;
    int32_t pgnParam;
    float randomMovePercent;
    float resultWeight;
    std::vector<std::string> inputs;
};

void expectSets(const std::vector<PositionSetSettings>& sets, const std::vector<ExpectedSet>& expected,
                uint8_t fixCastling, int32_t depth) {
    // ASSERT_EQ returns from this function on a size mismatch, so the loop never indexes past the
    // shorter vector.
    ASSERT_EQ(sets.size(), expected.size());
    for (size_t i = 0; i < sets.size(); i++) {
        const PositionSetSettings& s = sets[i];
        const ExpectedSet& e = expected[i];
        // Tags every failure in this iteration with the row's output name, so a failing row can be
        // found among many.
        SCOPED_TRACE(e.outputName);
        EXPECT_EQ(s.outputName, e.outputName);
        EXPECT_EQ(s.inputFiles, e.inputs);
        EXPECT_EQ(s.inputDir, "Training/pgn/");
        EXPECT_EQ(s.outputDir, "Training/epd/");
        EXPECT_EQ(s.fixCastling, fixCastling);
        EXPECT_EQ(s.pgnFlag, e.pgnFlag);
        EXPECT_EQ(s.quiet, 1);
        EXPECT_EQ(s.force, 0);
        EXPECT_EQ(s.pgnParam, e.pgnParam);
        EXPECT_FLOAT_EQ(s.randomMovePercent, e.randomMovePercent);
        EXPECT_FLOAT_EQ(s.resultWeight, e.resultWeight);
        EXPECT_EQ(s.qsearchOnly, 0);
        EXPECT_EQ(s.flag, 0);
        EXPECT_EQ(s.depth, depth);
    }
}

TEST(PositionSetTables, EndgameSets) {
    // Five endgame sets, all with pgnFlag 1, pgnParam 9, no random moves and half weight on the
    // game result; the whole table expects fixCastling 0 and depth 8.
    expectSets(endgamePositionSets(),
               {
                   {"velkin-rookEndgames.epd", 1, 9, 0, 0.5f, {"rookEndgames.pgn"}},
                   {"velkin-allEndgames.epd", 1, 9, 0, 0.5f, {"AllEndgames.pgn", "AllEndgames2.pgn"}},
                   {"velkin-allEndgames2.epd", 1, 9, 0, 0.5f, {"AllEndgames3.pgn", "AllEndgames4.pgn"}},
                   {"velkin-queenRookEndgames.epd", 1, 9, 0, 0.5f, {"queenRookEndgames.pgn"}},
                   {"velkin-generalEndgames.epd", 1, 9, 0, 0.5f, {"velkinGeneralEndgames.pgn"}},
               },
               0, 8);
}

TEST(PositionSetTables, StandardSets) {
    // Nine standard sets; only the CCRL row uses pgnFlag 0, pgnParam 2, 10 percent random moves
    // and no result weight. The whole table expects fixCastling 1 and depth 6.
    expectSets(standardPositionSets(),
               {
                   {"velkin-standard.epd", 1, 4, 0, 0.2f,
                    {"Stockfish11-rnd1.pgn", "Stockfish11-rnd2.pgn", "stockfish11-rnd3.pgn", "stockfish11-rnd4.pgn",
                     "stockfish11-rnd5.pgn", "stockfish11-gauntlet.pgn", "tuning-rnd1.pgn", "tuning-rnd2.pgn",
                     "tuning-rnd3.pgn", "match-velkin22-20s.pgn", "match-stockfish11.pgn", "match-stockfish8.pgn",
                     "match-eth12.pgn", "sf11-nnue.pgn", "StockfishDevGauntlet.pgn"}},
                   {"velkin-frc.epd", 1, 4, 0, 0.2f,
                    {"match-stockfish11-frc.pgn", "fixTestFRC.pgn", "Gauntlet-FRC.pgn"}},
                   {"velkin-standard3.epd", 1, 6, 0, 0.4f,
                    {"gauntlet-4.pgn", "match-stockfish11v12.pgn", "match-stockfish12.pgn", "SF_Lc0_longtime.pgn",
                     "Stockfish12-Gauntlet.pgn", "velkin26-sf10.pgn", "Gauntlet2.pgn", "Gauntlet4.pgn",
                     "Gauntlet6.pgn"}},
                   {"velkin-standard4.epd", 1, 6, 0, 0.4f, {"Gauntlet3.pgn", "Gauntlet5.pgn"}},
                   {"velkin-standard6.epd", 1, 3, 0, 0.3f,
                    {"match-velkin23-15s.pgn", "combinedAutomatch2.pgn", "combinedAutomatch.pgn"}},
                   {"velkin-fgrl.epd", 1, 3, 0, 0.3f,
                    {"Top10-60min.pgn", "Top10-10min.pgn", "16cores.pgn", "NN_games.pgn"}},
                   {"velkin-fcp.epd", 1, 3, 0, 0.2f, {"fcp-tourney-2020.pgn"}},
                   {"velkin-standard5.epd", 1, 3, 0, 0.1f, {"posGen.pgn", "posGen2.pgn"}},
                   {"velkin-ccrl.epd", 0, 2, 10, 0, {"CCRL-4040.pgn", "CCRL-404FRC.pgn"}},
               },
               1, 6);
}

// Two position files feeding one set, labelled as loaded (no search), so that
// only the freshness rules decide what happens.
class PositionSetGeneration : public ::testing::Test {
protected:
    // a.epd holds one position and b.epd two, one of them without a result, so a generation from
    // both inputs yields exactly three lines.
    void SetUp() override {
        initSearchOnce();
        dir = scratchDirectory("position-sets");
        writeText(dir / "a.epd", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\";\n");
        writeText(dir / "b.epd",
                  "4k3/8/8/8/8/8/3P4/4K3 b - - 0 1 c9 \"0-1\";\n4k3/8/8/8/8/8/2P5/4K3 w - - 0 1;\n");
        set.inputFiles = {"a.epd", "b.epd"};
        // The trailing slash matters because input and output file names are appended to these
        // directories as they stand.
        set.inputDir = dir.string() + "/";
        set.outputDir = dir.string() + "/";
        set.outputName = "set.epd";
        set.qsearchOnly = 1;
        set.resultWeight = 1;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path output() const { return dir / "set.epd"; }
    // Sets a file's modification time to now plus the given seconds: negative ages it, positive
    // puts it in the future, fixing its order against an output just written without any sleeping.
    void age(const std::string& name, int seconds) {
        fs::last_write_time(dir / name, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
    }

    fs::path dir;
    PositionSetSettings set;
};

// With no output file the set is generated: one line from a.epd plus two from b.epd gives 3, and
// the log names that count and the output path.
TEST_F(PositionSetGeneration, MissingOutputIsGeneratedFromEveryInput) {
    generatePositionSets({set});
    EXPECT_EQ(readLines(output()).size(), 3u);
    EXPECT_NE(trainingLogText().find("Saved 3 positions to " + output().string()), std::string::npos);
}

// Both inputs are 20 and 10 seconds older than the output, so nothing is newer and the placeholder
// text survives generation.
TEST_F(PositionSetGeneration, UpToDateOutputIsLeftUntouched) {
    writeText(output(), "kept\n");
    age("a.epd", -20);
    age("b.epd", -10);
    EXPECT_FALSE(positionSetNeedsGenerating(set));
    generatePositionSets({set});
    EXPECT_EQ(readText(output()), "kept\n");
}

// Only b.epd is newer, yet the output is rebuilt from both inputs: 3 lines, not b.epd's 2.
TEST_F(PositionSetGeneration, TouchingTheLastInputRegeneratesFromAllInputs) {
    writeText(output(), "kept\n");
    age("a.epd", -20);
    age("b.epd", 10);
    generatePositionSets({set});
    EXPECT_EQ(readLines(output()).size(), 3u);
}

// Nonexistent inputs have no time to compare, so they never trigger generation and no output file
// is made.
TEST_F(PositionSetGeneration, MissingInputsNeverCountAsNewer) {
    set.inputFiles = {"gone.epd", "gone.pgn"};
    EXPECT_FALSE(positionSetNeedsGenerating(set));
    generatePositionSets({set});
    EXPECT_FALSE(fs::exists(output()));
}

// First part: force rebuilds an output that is up to date. Second part: with only a missing pgn
// input, generation still runs and logs the load failure.
TEST_F(PositionSetGeneration, ForcedSetRunsEvenWithoutInputs) {
    writeText(output(), "kept\n");
    age("a.epd", -20);
    age("b.epd", -10);
    set.force = 1;
    generatePositionSets({set});
    EXPECT_EQ(readLines(output()).size(), 3u) << "up to date, but forced";

    set.inputFiles = {"gone.pgn"};
    // Clearing the log makes sure the failure message found below comes from this second run.
    logClear();
    generatePositionSets({set});
    EXPECT_NE(trainingLogText().find("Failed to load pgn - gone.pgn\r\n"), std::string::npos);
}

}  // namespace
