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
#include <thread>

#include "common/run_mode.h"
#include "platform/file_write.h"
#include "search/search_fixture.h"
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

// Waits until the worker has run every command to its end (the program's end
// would have the commands give up at once), then joins it.
void waitForTheCommands(TrainingController& controller) {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(controller.queueMutex);
            if (!controller.workerTakesQueue) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (controller.worker.joinable()) controller.worker.join();
}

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

TEST_F(TrainingControllerTest, SaveBinaryThatCannotWriteSaysHowManyNetsItWasToSave) {
    setAllLoaded(true);
    fs::create_directories("NeuralNets.nwt");  // a directory where the file should go
    EXPECT_EQ(saveBinaryWeights(), 0);
    EXPECT_EQ(trainingLogText(), "Save 14 nets to \"NeuralNets.nwt\" failed: cannot rename \"" +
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
        << "[Round \"1\"]\n[Result \"0-1\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n0-1\n\n"
        << "Comment [FEN \"not a tag\"]\n";
    EXPECT_EQ(sharpPositionsNeeded("Training/pgn/GeneralAuto_combined.pgn"), 2);
    EXPECT_EQ(sharpPositionsNeeded("Training/pgn/missing.pgn"), 0);

    HeldLogDisplay display;
    display.release();
    filterSharpEpd({&general()});
    EXPECT_EQ(read("openingBook/sharpGeneral.epd"), "8/8/8/8/8/8/8/K6k w - - 0 1;\n");
    const std::string header = "Filter Sharp epd from Training/pgn/GeneralAuto_combined.pgn\r\n";
    EXPECT_EQ(trainingLogText(), header + "Saved 1 to sharpGeneral.epd\r\n");
    // Each line is shown as it is written, not only at the next command.
    EXPECT_EQ(display.shownTexts(), (std::vector<std::string>{header, trainingLogText()}));
}

// Games that are not there, cannot be read or give no sharp position leave
// the earlier file whole, and the log says why.
TEST_F(TrainingControllerTest, SharpFilterThatFindsNothingKeepsTheEarlierFile) {
    fs::create_directories("Training/pgn");
    fs::create_directories("openingBook");
    const std::string earlier = "8/8/8/8/8/8/8/K6k w - - 0 1;\n8/8/8/8/8/8/8/K5k1 w - - 0 1;\n";
    const char* const aFolder = "";
    const struct {
        const char* games;  // null: no games file; aFolder: a folder at its name
        const char* line;
    } cases[] = {
        {nullptr, "Missing games file Training/pgn/GeneralAuto_combined.pgn; openingBook/sharpGeneral.epd is not "
                  "written and its earlier file is kept\r\n"},
        {aFolder, "Cannot read Training/pgn/GeneralAuto_combined.pgn: it is a directory; openingBook/sharpGeneral.epd "
                  "is not written and its earlier file is kept\r\n"},
        {"[Round \"1\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n1/2-1/2\n\n",
         "No sharp position in Training/pgn/GeneralAuto_combined.pgn; openingBook/sharpGeneral.epd is not written "
         "and its earlier file is kept\r\n"},
    };
    for (const auto& c : cases) {
        fs::remove("Training/pgn/GeneralAuto_combined.pgn");
        if (c.games == aFolder) fs::create_directory("Training/pgn/GeneralAuto_combined.pgn");
        else if (c.games) std::ofstream("Training/pgn/GeneralAuto_combined.pgn") << c.games;
        std::ofstream("openingBook/sharpGeneral.epd") << earlier;
        HeldLogDisplay display;
        display.release();
        startTrainingCommand(controller, TrainingCommand::FilterSharpEpd, "General");
        waitForTheCommands(controller);
        EXPECT_EQ(read("openingBook/sharpGeneral.epd"), earlier) << c.line;
        EXPECT_EQ(trainingLogText(), "Filter Sharp epd from Training/pgn/GeneralAuto_combined.pgn\r\n" +
                                         std::string(c.line));
        std::vector<std::string> shown = display.shownTexts();
        EXPECT_TRUE(!shown.empty() && shown.back() == trainingLogText()) << "the lines are shown";
    }
}

// Commands that find nothing to do say why instead of leaving the log blank.
TEST_F(TrainingControllerTest, MatchCommandsWithNothingToDoSayWhy) {
    const std::string noResults = "No match results: there is no match file Training/pgn/autoMatch0.pgn.\r\n";
    const struct {
        TrainingCommand command;
        std::string log;
    } cases[] = {
        {TrainingCommand::ShowResults, noResults},
        {TrainingCommand::RunMatch, noResults + "Run Match: no opponent is chosen; no match is played.\r\n"},
    };
    for (const auto& c : cases) {
        logClear();
        controller.settings.opponents = {"", ""};
        startTrainingCommand(controller, c.command, "General");
        waitForTheCommands(controller);
        EXPECT_EQ(trainingLogText(), c.log) << int(c.command);
    }
}

// The tuner's commands report through its log: nothing that their readers
// and searches find (an illegal move of a games file, their counts) is left
// in the status over the game on the board.
TEST_F(TrainingControllerTest, CommandsLeaveTheStatusToTheGame) {
    const std::string games =
        "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 Nf6 5. d4 exd4 6. cxd4 Bb4+ "
        "7. Nc3 Nxe4 8. O-O Bxc3 9. d5 Bf6 10. Re1 Ne7 11. Rxe4 d6 12. Qh8xz9 1-0\n\n";
    const struct {
        TrainingCommand command;
        const char* gamesFile;
        const char* logged;
    } cases[] = {
        {TrainingCommand::ImportBasePgn, "Training/pgn/CCRL-4040.pgn", "Qh8xz9"},
        {TrainingCommand::ExportStartEpd, "Training/pgn/autoMatch_combined.pgn", "Position list contains "},
    };
    initSearchOnce();  // the import scores its positions
    runMode = Gui;
    for (const auto& c : cases) {
        fs::remove_all("Training");
        fs::create_directories("Training/pgn");
        std::ofstream(c.gamesFile) << games;
        {
            std::lock_guard<std::mutex> lock(statusMutex);
            statusText = "White to move";
            statusState = StatusShown;
        }
        logClear();
        startTrainingCommand(controller, c.command, "General");
        waitForTheCommands(controller);
        std::lock_guard<std::mutex> lock(statusMutex);
        EXPECT_EQ(statusText, "White to move") << c.gamesFile;
        EXPECT_EQ(statusState, uint32_t(StatusShown)) << c.gamesFile;
        EXPECT_NE(trainingLogText().find(c.logged), std::string::npos) << trainingLogText();
    }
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
