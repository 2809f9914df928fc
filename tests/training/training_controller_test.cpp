// The training controller: the configuration for the chosen net, one command
// at a time on the worker with presses queued in their order and returning at
// once, Stop, the program's end during a command, and the net commands' files
// and log lines.
#include "training/training_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/file_write.h"
#include "tests/eval/net_test_support.h"
#include "tests/training/held_log_display.h"
#include "training/file_tools.h"
#include "training/training_log.h"
#include "training/tuner_commands.h"

namespace fs = std::filesystem;

namespace {

// Each test works in a directory of its own, which is also the current
// directory that the commands' relative paths resolve against.
class TrainingControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureNetRegistry();
        const char* base = std::getenv("TEST_TMPDIR");
        dir = fs::path(base ? base : "/tmp") /
              ("tuner-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        previous = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        stopTrainingWorker(controller);
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TrainingController controller;
    SavedNetState savedNets;
    fs::path dir, previous;
};

ChessBaseNet& general() { return *positionNets[GeneralNetIndex]; }

std::vector<std::vector<int16_t>> weightsOfAllNets() {
    std::vector<std::vector<int16_t>> weights;
    for (NeuralNetBase* net : allRegisteredNets()) {
        const NetLayer& last = net->layers.layers[net->layers.layerCount - 1];
        weights.emplace_back(net->layers.weights, net->layers.weights + last.weightOffset + last.blockSize());
    }
    return weights;
}

}  // namespace

TEST_F(TrainingControllerTest, GeneralNetTakesChess960FromTheOpeningsAndOtherNetsTheirOwnBook) {
    AutoMatchSettings& settings = controller.settings;
    settings.openingsFile = "FRC";
    ASSERT_TRUE(configureTrainingNet(settings, "General"));
    EXPECT_TRUE(settings.chess960);
    EXPECT_EQ(settings.nets, std::vector<ChessBaseNet*>{&general()});
    EXPECT_EQ(settings.matchName, "autoMatch");
    EXPECT_EQ(settings.openingsFile, "FRC");
    EXPECT_EQ(settings.epdFiles, generalNetEpdFiles());
    EXPECT_EQ(settings.epdFiles.size(), 7u);

    ChessBaseNet* rook = netNamed("RookEndgame");
    ASSERT_TRUE(configureTrainingNet(settings, "RookEndgame"));
    EXPECT_TRUE(settings.chess960) << "the last General choice stays";
    EXPECT_EQ(settings.nets, std::vector<ChessBaseNet*>{rook});
    EXPECT_EQ(settings.openingsFile, "RookEndgameBook.epd");
    EXPECT_EQ(settings.matchName, "RookEndgameAuto");
    const std::vector<std::string> rookSets = {
        "velkin-standard6.epd",    "velkin-standard4.epd",    "velkin-frc.epd",
        "autoMatch_combined.epd",  "velkin-allEndgames.epd",  "velkin-RookEndgames.epd",
        "velkin-allEndgames2.epd", "RookEndgameAuto_combined.epd"};
    EXPECT_EQ(settings.epdFiles, rookSets);

    settings.openingsFile = "Hert500.pgn";
    ASSERT_TRUE(configureTrainingNet(settings, "General"));
    EXPECT_FALSE(settings.chess960);

    // A name that no position net has (the pawn net included) changes nothing.
    for (const char* unknown : {"NoSuchNet", "", "GeneralPawn"}) {
        ASSERT_TRUE(configureTrainingNet(settings, "RookEndgame"));
        EXPECT_FALSE(configureTrainingNet(settings, unknown)) << unknown;
        EXPECT_EQ(settings.nets, std::vector<ChessBaseNet*>{rook}) << unknown;
        EXPECT_EQ(settings.matchName, "RookEndgameAuto") << unknown;
        EXPECT_EQ(settings.epdFiles, rookSets) << unknown;
    }
}

TEST_F(TrainingControllerTest, StopOnlyRaisesTheRequest) {
    startTrainingCommand(controller, TrainingCommand::Stop, "RookEndgame");
    EXPECT_TRUE(controller.settings.stopRequested);
    EXPECT_FALSE(controller.worker.joinable());
    EXPECT_TRUE(controller.settings.nets.empty()) << "Stop configures nothing";
}

// A press while a command runs returns at once, so that the window thread
// never has to answer its messages inside the tuner's handler; the worker
// takes the pressed commands after the running one, in the order pressed, each
// configured for its own net when it starts.
TEST_F(TrainingControllerTest, ConcurrentPressesReturnAtOnceAndRunInTheirOrder) {
    setAllLoaded(true);  // so that the queued Save Binary has nets to write
    HeldLogDisplay display;
    startTrainingCommand(controller, TrainingCommand::ShowWeights, "General");
    display.waitUntilHeld();
    startTrainingCommand(controller, TrainingCommand::SaveBinary, "General");
    startTrainingCommand(controller, TrainingCommand::ShowWeights, "RookEndgame");
    startTrainingCommand(controller, TrainingCommand::Stop, "");
    EXPECT_TRUE(display.isHeld()) << "the presses returned while the first command runs";
    EXPECT_TRUE(controller.settings.stopRequested) << "Stop gets through while commands wait";
    {
        std::lock_guard<std::mutex> lock(trainingSettingsMutex);
        EXPECT_EQ(controller.settings.nets, std::vector<ChessBaseNet*>{&general()});
    }

    std::string generalDescription, rookDescription;
    describeNet(general().layers, generalDescription);
    describeNet(netNamed("RookEndgame")->layers, rookDescription);
    display.release();
    display.waitForShown(rookDescription);
    stopTrainingWorker(controller);
    EXPECT_EQ(display.shownTexts(),
              (std::vector<std::string>{generalDescription, "Save 14 nets to \"NeuralNets.nwt\"", rookDescription}));
    EXPECT_EQ(controller.settings.nets, std::vector<ChessBaseNet*>{netNamed("RookEndgame")});
}

// Exit while a command runs and another waits: the waiting command never
// starts, and the running one gives up between its games before the end
// returns, its file not written and the earlier one whole.
TEST_F(TrainingControllerTest, ConcurrentEndOfTheProgramStopsTheRunningCommandAndStartsNoOther) {
    fs::create_directories("Training/pgn");
    fs::create_directories("openingBook");
    std::ofstream("Training/pgn/GeneralAuto_combined.pgn")
        << "[Round \"1\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n1/2-1/2\n\n";
    std::ofstream("openingBook/sharpGeneral.epd") << "earlier\n";
    HeldLogDisplay display(&controller.settings.stopRequested);
    startTrainingCommand(controller, TrainingCommand::FilterSharpEpd, "General");
    display.waitUntilHeld();
    startTrainingCommand(controller, TrainingCommand::SaveBinary, "General");

    stopTrainingWorker(controller);
    EXPECT_FALSE(controller.worker.joinable());
    EXPECT_FALSE(fs::exists("NeuralNets.nwt")) << "the waiting command never ran";
    EXPECT_EQ(read("openingBook/sharpGeneral.epd"), "earlier\n");
    EXPECT_FALSE(fs::exists(platform::temporaryFileName("openingBook/sharpGeneral.epd")));
    EXPECT_NE(trainingLogText().find("Filtering stopped; openingBook/sharpGeneral.epd is not written\r\n"),
              std::string::npos)
        << trainingLogText();
}

// Exit during Export Start epd, whose quiet-position searches take minutes
// over a large games file: it gives up between games, and the net's earlier
// start-position file stays whole.
TEST_F(TrainingControllerTest, ConcurrentEndOfTheProgramStopsExportStartEpdUnwritten) {
    fs::create_directories("Training/pgn");
    fs::copy_file(std::string(VELKIN_TESTDATA) + "/games/sf-eth.pgn", "Training/pgn/autoMatch_combined.pgn");
    const std::string output = "Training/GeneralBook.epd";
    std::ofstream(output) << "earlier\n";
    HeldLogDisplay display(&controller.settings.programEnds);
    startTrainingCommand(controller, TrainingCommand::ExportStartEpd, "General");
    display.waitUntilHeld();

    stopTrainingWorker(controller);
    EXPECT_EQ(read(output), "earlier\n");
    EXPECT_FALSE(fs::exists(platform::temporaryFileName(output)));
    EXPECT_NE(trainingLogText().find("Filtering stopped; \"" + output + "\" is not written\r\n"), std::string::npos)
        << trainingLogText();
}

TEST_F(TrainingControllerTest, SaveBinaryWritesEveryNetThroughTheWeightsFile) {
    randomizeRegisteredNets(7);
    setAllLoaded(true);
    std::vector<std::vector<int16_t>> before = weightsOfAllNets();
    startTrainingCommand(controller, TrainingCommand::SaveBinary, "General");
    stopTrainingWorker(controller);
    EXPECT_EQ(trainingLogText(), "Save 14 nets to \"NeuralNets.nwt\"");
    EXPECT_FALSE(fs::exists(platform::temporaryFileName("NeuralNets.nwt")));

    randomizeRegisteredNets(8);
    ASSERT_EQ(loadWeightsFile("NeuralNets.nwt"), 14);
    EXPECT_EQ(weightsOfAllNets(), before);
}

// A net without weights must not come back as a trained net of zeros: it is
// written as an empty record that reads as not loaded, and the nets after it
// still read from their own places.
TEST_F(TrainingControllerTest, SaveBinaryKeepsNetsWithoutWeightsUnloaded) {
    randomizeRegisteredNets(9);
    setAllLoaded(true);
    std::vector<NeuralNetBase*> nets = allRegisteredNets();
    auto& untrained = static_cast<ChessBaseNet&>(*nets[3]);
    untrained.loaded = 0;
    std::vector<std::vector<int16_t>> before = weightsOfAllNets();
    ASSERT_EQ(writeBinaryWeights("NeuralNets.nwt"), 14);

    randomizeRegisteredNets(10);
    setAllLoaded(false);
    EXPECT_EQ(loadWeightsFile("NeuralNets.nwt"), 13);
    EXPECT_EQ(untrained.loaded, 0);
    std::vector<std::vector<int16_t>> after = weightsOfAllNets();
    for (size_t i = 0; i < nets.size(); i++) {
        if (i == 3) continue;
        EXPECT_EQ(static_cast<ChessBaseNet*>(nets[i])->loaded, 1) << i;
        EXPECT_EQ(after[i], before[i]) << i;
    }
}

TEST_F(TrainingControllerTest, SaveBinaryCountsNoNetWhenTheFileCannotBeWritten) {
    setAllLoaded(true);
    fs::create_directories("NeuralNets.nwt");  // a directory where the file should go
    EXPECT_EQ(saveBinaryWeights(), 0);
    EXPECT_EQ(trainingLogText(), "Save 0 nets to \"NeuralNets.nwt\": cannot rename \"" +
                                     platform::temporaryFileName("NeuralNets.nwt") +
                                     "\" to \"NeuralNets.nwt\": Is a directory");
}

TEST_F(TrainingControllerTest, ShowWeightsMarksOnlyTextWeightsAndKeepsTheWeights) {
    randomizeRegisteredNets(11);
    std::vector<std::vector<int16_t>> before = weightsOfAllNets();
    std::string description;
    describeNet(general().layers, description);

    general().loadedFromText = 0;
    showWeights({&general()});
    EXPECT_EQ(trainingLogText(), description);
    EXPECT_EQ(trainingLogText().find("(DevNet)"), std::string::npos);

    general().loadedFromText = 1;
    showWeights({&general()});
    EXPECT_EQ(trainingLogText(), "(DevNet)\r\n" + description);

    EXPECT_EQ(weightsOfAllNets(), before);
}

TEST_F(TrainingControllerTest, SharpFilterSizesItsListByTheGamesAndReportsWhatItWrote) {
    fs::create_directories("Training/pgn");
    fs::create_directories("openingBook");
    std::ofstream("Training/pgn/GeneralAuto_combined.pgn")
        << "[Round \"1\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n1/2-1/2\n\n"
        << "[Round \"1\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n1/2-1/2\n\n"
        << "Comment [FEN \"not a tag\"]\n";
    EXPECT_EQ(sharpPositionsNeeded("Training/pgn/GeneralAuto_combined.pgn"), 2);
    EXPECT_EQ(sharpPositionsNeeded("Training/pgn/missing.pgn"), 0);

    filterSharpEpd({&general()});
    const std::string& log = trainingLogText();
    const std::string header = "Filter Sharp epdTraining/pgn/GeneralAuto_combined.pgn\r\n";
    ASSERT_EQ(log.substr(0, header.size()), header);
    std::string written = read("openingBook/sharpGeneral.epd");
    size_t lines = size_t(std::count(written.begin(), written.end(), '\n'));
    EXPECT_EQ(log.substr(header.size()), "Saved " + std::to_string(lines) + " to sharpGeneral.epd\r\n");
}

TEST_F(TrainingControllerTest, ImportBasePgnEndsWithItsLine) {
    logClear();
    startTrainingCommand(controller, TrainingCommand::ImportBasePgn, "General");
    stopTrainingWorker(controller);
    const std::string done = "Import Base PGNs done.\r\n";
    const std::string& log = trainingLogText();
    ASSERT_GE(log.size(), done.size());
    EXPECT_EQ(log.substr(log.size() - done.size()), done);
}

// Exit during Import Base PGN, whose scoring would take minutes: the loading
// and the scoring give up between positions, the set being made is not
// written and its earlier file stays whole. The next worker starts afresh.
TEST_F(TrainingControllerTest, ConcurrentEndOfTheProgramStopsImportBasePgnUnwritten) {
    fs::create_directories("Training/pgn");
    fs::create_directories("Training/epd");
    const std::string input = "Training/pgn/AllEndgames.pgn", output = "Training/epd/velkin-allEndgames.epd";
    fs::copy_file(std::string(VELKIN_TESTDATA) + "/games/sf-eth.pgn", input);
    std::ofstream(output) << "earlier\n";
    fs::last_write_time(output, fs::last_write_time(input) - std::chrono::hours(1));
    logClear();
    HeldLogDisplay display(&controller.settings.stopRequested);
    startTrainingCommand(controller, TrainingCommand::ImportBasePgn, "General");
    display.waitUntilHeld();
    ASSERT_NE(display.shownTexts().back().find("Loading " + input), std::string::npos);

    stopTrainingWorker(controller);
    EXPECT_EQ(read(output), "earlier\n");
    EXPECT_FALSE(fs::exists(platform::temporaryFileName(output)));
    const std::string& log = trainingLogText();
    EXPECT_NE(log.find("Scoring stopped; velkin-allEndgames.epd is not written\r\n"), std::string::npos) << log;
    const std::string stopped = "Import Base PGNs stopped.\r\n";
    ASSERT_GE(log.size(), stopped.size());
    EXPECT_EQ(log.substr(log.size() - stopped.size()), stopped);

    startTrainingCommand(controller, TrainingCommand::ShowResults, "General");
    EXPECT_FALSE(controller.settings.programEnds);
}

TEST_F(TrainingControllerTest, AnExceptionEndsTheCommandWithALogLine) {
    const struct {
        std::function<void()> body;
        const char* line;
    } cases[] = {
        {[] { throw std::runtime_error("no such file"); }, "Training command stopped: no such file\r\n"},
        {[] { throw std::bad_alloc(); }, "Training command stopped: not enough memory.\r\n"},
        {[] { throw 7; }, "Training command stopped: unknown error.\r\n"},
    };
    for (const auto& c : cases) {
        logClear();
        guardTrainingCommand(c.body);
        EXPECT_EQ(trainingLogText(), c.line);
    }
}
