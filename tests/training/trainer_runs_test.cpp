// Weights archive and trainer runs: archive names and copies, the trainer run
// per net with its failures detected, and the reload of every net, kept apart
// from a running search (run under ThreadSanitizer by tests/tsan.sh: the
// suite's name holds "Concurrent").
#include "training/trainer_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/run_mode.h"
#include "engine/engine_threads.h"
#include "tests/eval/net_test_support.h"
#include "tests/training/batch_script_lock.h"
#include "training/file_tools.h"
#include "training/training_export.h"
#include "training/training_log.h"

namespace fs = std::filesystem;

namespace {

fs::path scratchDirectory(const std::string& prefix) {
    const char* base = std::getenv("TEST_TMPDIR");
    fs::path dir = fs::path(base ? base : "/tmp") /
                   (prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "Training/NN");
    return dir;
}

// A text weights file of the net's size with every value the same.
void writeTextWeights(const std::string& path, const ChessBaseNet& net, const char* value) {
    std::ofstream out(path);
    out << "Layer 0\n";
    for (uint32_t i = 0; i < net.layers.totalWeights; i++) out << value << (i % 16 == 15 ? '\n' : ' ');
    out << '\n';
}

int16_t firstWeight(const ChessBaseNet& net) { return net.layers.weights[0]; }

void setFirstWeight(ChessBaseNet& net, int16_t value) { net.layers.weights[0] = value; }

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ArchiveFileName, CutsAtTheFileNamesLastDot) {
    const struct {
        const char* path;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {"Training/NN/GeneralWeights.txt", "12", "Training/NN/GeneralWeights_12.txt"},
        {"Training/NN/GeneralWeights", "12", "Training/NN/GeneralWeights_12.txt"},
        {"weights.tar.txt", "3", "weights.tar_3.txt"},
        {"run.v2/NN/RookEndgameWeights", "7", "run.v2/NN/RookEndgameWeights_7.txt"},
        {"run.v2\\NN\\Weights", "7", "run.v2\\NN\\Weights_7.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(archiveFileName(c.path, c.suffix), c.expected) << c.path;
}

class TrainerRunsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = scratchDirectory("trainer-runs-");
        root = dir.string() + "/";
        for (ChessBaseNet* net : allNets()) commands.push_back({net->trainCommand, net->retrainCommand});
        // The position sets are read from the working directory.
        previous = fs::current_path();
        fs::current_path(dir);
        logClear();
    }
    void TearDown() override {
        std::vector<ChessBaseNet*> nets = allNets();
        for (size_t i = 0; i < nets.size(); i++) {
            nets[i]->trainCommand = commands[i].first;
            nets[i]->retrainCommand = commands[i].second;
        }
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    // A position set with a position for each net the tests train, so that
    // each gets a training set and its trainer runs.
    static std::vector<std::string> setForTheNets() {
        fs::create_directories("Training/epd");
        std::ofstream("Training/epd/nets.epd")
            << "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1 \"0.5\";\n"
               "r7/5k2/8/3p4/3P4/8/4K3/R7 w - - 0 1 \"0.5\";\n"
               "n7/5k2/8/3p4/3P4/8/4K3/N7 w - - 0 1 \"0.5\";\n"
               "b7/5k2/8/3p4/3P4/8/4K3/1B6 w - - 0 1 \"0.5\";\n"
               "q7/5k2/8/3p4/3P4/8/4K3/Q7 w - - 0 1 \"0.5\";\n"
               "n7/5k2/8/3p4/3P4/8/4K3/1B6 w - - 0 1 \"0.5\";\n"
               "n7/5k2/8/3p4/3P4/8/4K3/R7 w - - 0 1 \"0.5\";\n";
        return {"nets.epd"};
    }
    static std::vector<ChessBaseNet*> allNets() {
        ensureNetRegistry();
        std::vector<ChessBaseNet*> nets(positionNets);
        nets.insert(nets.end(), pawnStructureNets.begin(), pawnStructureNets.end());
        return nets;
    }
    std::string weightsOf(const ChessBaseNet& net) { return root + net.weightsPath; }
    TrainingRunPaths paths() const { return {root, root, root + "Training/NN"}; }

    BatchScriptLock batchLock;
    SavedNetState savedNets;
    fs::path dir, previous;
    std::string root;
    std::vector<std::pair<std::string, std::string>> commands;
};

TEST_F(TrainerRunsTest, ArchiveCopiesWeightsAndForTheGeneralNetItsPawnWeights) {
    ChessBaseNet& general = *netNamed("General");
    ChessBaseNet& rook = *netNamed("RookEndgame");
    for (const std::string& path : {general.weightsPath, general.pawnWeightsPath, rook.weightsPath, rook.pawnWeightsPath})
        std::ofstream(root + path) << path;
    std::ofstream(root + "Training/NN/GeneralWeights_12.txt") << "an older copy";
    archiveNetWeights({&general, &rook, netNamed("KnightEndgame")}, "12", root);

    std::vector<std::string> archived;
    for (const auto& entry : fs::directory_iterator(dir / "Training/NN"))
        if (entry.path().filename().string().find("_12.txt") != std::string::npos)
            archived.push_back(entry.path().filename().string());
    std::sort(archived.begin(), archived.end());
    EXPECT_EQ(archived, (std::vector<std::string>{"GeneralPawnWeights_12.txt", "GeneralWeights_12.txt",
                                                  "RookEndgameWeights_12.txt"}));
    EXPECT_EQ(readFile(dir / "Training/NN/GeneralWeights_12.txt"), general.weightsPath);
    EXPECT_EQ(readFile(dir / "Training/NN/GeneralPawnWeights_12.txt"), general.pawnWeightsPath);
}

// Each chosen net's trainer runs in the trainer's directory; only a run that
// ends well and renews its weights files is loaded, while every other net
// is reloaded from its text file as before.
TEST_F(TrainerRunsTest, FailedRunsAreReportedAndTheirNetsKeepTheirWeights) {
    // The stand-in trainer: "sh trainer.sh NAME MODE" copies ready/NAME* into place
    // (or not) and ends with a status, as its mode says.
    std::ofstream(dir / "Training/NN/trainer.sh")
        << "case $2 in\n"
           "  good) cp ../../ready/$1*.txt . ;;\n"
           "  status) cp ../../ready/$1*.txt . ; echo 'Traceback (most recent call last):' >&2 ;"
           " echo \"ValueError: $1 went wrong\" >&2 ; exit 3 ;;\n"
           "  main-only) cp ../../ready/$1Weights.txt . ;;\n"
           "  nothing) ;;\n"
           "  damaged) echo '0.1 0.2 nan garbage' > $1Weights.txt ;;\n"
           "  token) echo '0.1 0.2x' > $1Weights.txt ;;\n"
           "esac\n";
    fs::create_directories(dir / "ready");
    const struct {
        const char* net;
        const char* mode;
        const char* oldFile;  // a text file from an earlier run, or none
        bool renewed;
        const char* logged;
    } cases[] = {
        {"RookEndgame", "good", nullptr, true, nullptr},
        {"KnightEndgame", "status", nullptr, false, "\"KnightEndgame\" failed: the trainer ended with status 3"},
        {"BishopEndgame", "nothing", "0.25", false, "was not renewed"},
        {"QueenEndgame", "nothing", nullptr, false, "no weights file"},
        {"General", "main-only", "0.25", false, "GeneralPawnWeights.txt\" was not renewed"},
        // Weights that the net would refuse, after a run that ended well.
        {"BishopKnightEndgame", "damaged", "0.25", false,
         "\"BishopKnightEndgame\" failed: its weights \"%Training/NN/BishopKnightEndgameWeights.txt\" are refused: it "
         "holds 2 numbers where the net has "},
        {"RookKnightEndgame", "token", nullptr, false,
         "\"RookKnightEndgame\" failed: its weights \"%Training/NN/RookKnightEndgameWeights.txt\" are refused: its "
         "line 1 holds \"0.2x\", which is not a number; the net keeps its weights.\r\n"},
    };
    std::vector<ChessBaseNet*> chosen;
    for (const auto& c : cases) {
        ChessBaseNet& net = *netNamed(c.net);
        chosen.push_back(&net);
        net.trainCommand = std::string("sh trainer.sh ") + c.net + " " + c.mode;
        net.retrainCommand = "exit 9";
        writeTextWeights((dir / "ready" / (net.name + "Weights.txt")).string(), net, "0.5");
        if (net.pawnNetIndex)
            writeTextWeights((dir / "ready" / (net.name + "PawnWeights.txt")).string(), *pawnNetOf(net), "0.5");
        if (c.oldFile) {
            writeTextWeights(weightsOf(net), net, c.oldFile);
            if (net.pawnNetIndex) writeTextWeights(root + net.pawnWeightsPath, *pawnNetOf(net), c.oldFile);
            fs::last_write_time(weightsOf(net), fs::last_write_time(weightsOf(net)) - std::chrono::hours(1));
        }
    }
    // A net that was not chosen still takes its text file.
    ChessBaseNet& pawnKing = *netNamed("PawnKingEndgame");
    writeTextWeights(weightsOf(pawnKing), pawnKing, "0.75");
    for (ChessBaseNet* net : allNets()) setFirstWeight(*net, 11);

    tuneNets(chosen, setForTheNets(), false, paths());

    for (const auto& c : cases) {
        const ChessBaseNet& net = *netNamed(c.net);
        EXPECT_EQ(firstWeight(net), c.renewed ? 128 : 11) << c.net;
        if (c.logged) {
            std::string logged = c.logged;
            if (size_t at = logged.find('%'); at != std::string::npos) logged.replace(at, 1, root);
            EXPECT_NE(trainingLogText().find(logged), std::string::npos) << c.net << "\n" << trainingLogText();
        }
    }
    // The end of the failed trainer's error output follows its line.
    EXPECT_NE(trainingLogText().find("\"KnightEndgame\" failed: the trainer ended with status 3; the net keeps its "
                                     "weights.\r\n    Traceback (most recent call last):\r\n"
                                     "    ValueError: KnightEndgame went wrong\r\n"),
              std::string::npos)
        << trainingLogText();
    EXPECT_EQ(firstWeight(*pawnStructureNets[0]), 11) << "the pawn net comes from the general net's failed run";
    EXPECT_EQ(firstWeight(pawnKing), 192);
    EXPECT_TRUE(pawnKing.loadedFromText);
    EXPECT_EQ(trainingLogText().find("\"RookEndgame\" failed"), std::string::npos);
    EXPECT_NE(trainingLogText().find("Saved training set \"Training/NN/RookEndgameData.dat\" with 1 positions."),
              std::string::npos)
        << trainingLogText();
    EXPECT_TRUE(fs::exists(root + netNamed("General")->structPath)) << "the export comes first";
}

// "Done!" closes a training run only after its trainer, and only when every
// chosen net took its weights: a run whose weights are refused answers false
// and ends on its failure.
TEST_F(TrainerRunsTest, DoneClosesOnlyARunWhoseWeightsWereTaken) {
    ChessBaseNet& rook = *netNamed("RookEndgame");
    writeTextWeights(root + "ready.txt", rook, "0.5");
    std::vector<std::string> shown;
    int doneBeforeTheTrainer = 0;
    setTrainingLogDisplay([&](const std::string& text) {
        shown.push_back(text);
        if (text.find("Done!") != std::string::npos && !fs::exists(dir / "ran")) doneBeforeTheTrainer++;
    });
    const struct {
        const char* command;
        bool done;
    } cases[] = {
        {"cp ../../ready.txt RookEndgameWeights.txt; echo > ../../ran", true},
        {"echo '0.1 0.2 nan garbage' > RookEndgameWeights.txt; echo > ../../ran", false},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "ran");
        shown.clear();
        doneBeforeTheTrainer = 0;
        rook.trainCommand = c.command;
        setFirstWeight(rook, 11);
        EXPECT_EQ(tuneNets({&rook}, setForTheNets(), false, paths()), c.done) << c.command;
        EXPECT_EQ(doneBeforeTheTrainer, 0) << c.command;
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), trainingLogText() + (c.done ? "Done!" : "")) << c.command;
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [](const std::string& text) { return text.find("Done!") != std::string::npos; }),
                  c.done ? 1 : 0)
            << c.command;
        EXPECT_EQ(firstWeight(rook), c.done ? 128 : 11) << c.command;
    }
    setTrainingLogDisplay({});
}

TEST_F(TrainerRunsTest, ContinueRunsTheRetrainCommandOfEveryChosenNet) {
    std::vector<ChessBaseNet*> chosen{netNamed("RookEndgame"), netNamed("KnightEndgame")};
    for (ChessBaseNet* net : chosen) {
        net->trainCommand = "exit 9";
        net->retrainCommand = "echo " + net->name + " >> ../../ran.txt";
    }
    tuneNets(chosen, setForTheNets(), true, paths());
    EXPECT_EQ(readFile(dir / "ran.txt"), "RookEndgame\nKnightEndgame\n");
    // No run wrote weights, and the log says so for each.
    EXPECT_NE(trainingLogText().find("\"RookEndgame\" failed: no weights file"), std::string::npos);
    EXPECT_NE(trainingLogText().find("\"KnightEndgame\" failed: no weights file"), std::string::npos);
}

// A net that no position is for keeps its earlier training set and is not
// trained on it; the log says why, and a net that has positions is trained.
TEST_F(TrainerRunsTest, ANetWithoutPositionsKeepsItsSetAndStartsNoTrainer) {
    ChessBaseNet& rook = *netNamed("RookEndgame");
    ChessBaseNet& pawnKing = *netNamed("PawnKingEndgame");
    for (const std::string& path : {pawnKing.dataPath, pawnKing.labelsPath}) std::ofstream(root + path) << "earlier";
    pawnKing.trainCommand = "echo PawnKingEndgame >> ../../ran.txt";
    rook.trainCommand = "echo RookEndgame >> ../../ran.txt";
    tuneNets({&pawnKing, &rook}, setForTheNets(), false, paths());
    EXPECT_EQ(readFile(dir / "ran.txt"), "RookEndgame\n");
    for (const std::string& path : {pawnKing.dataPath, pawnKing.labelsPath})
        EXPECT_EQ(readFile(root + path), "earlier");
    const std::string& log = trainingLogText();
    EXPECT_NE(log.find("The training set of \"PawnKingEndgame\" is not written: no training position is for the "
                       "net; its earlier files are kept.\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Training of \"PawnKingEndgame\" is not started: its training set is not written.\r\n"),
              std::string::npos)
        << log;
}

// The program's end during a trainer run of an hour: the trainer, which has
// half-written its weights, ends within moments, no later net's trainer
// starts and no net takes the half-written weights.
TEST_F(TrainerRunsTest, ARaisedStopEndsTheTrainerRunAndReloadsNoNet) {
    ChessBaseNet& rook = *netNamed("RookEndgame");
    ChessBaseNet& knight = *netNamed("KnightEndgame");
    writeTextWeights(root + "ready.txt", rook, "0.5");
    rook.trainCommand = "cp ../../ready.txt RookEndgameWeights.txt; echo started > ../../started; sleep 60";
    knight.trainCommand = "echo ran > ../../ran.txt";
    for (ChessBaseNet* net : allNets()) setFirstWeight(*net, 11);
    std::atomic<bool> stop{false};
    std::thread ender([&] {
        for (int i = 0; i < 2000 && !fs::exists(dir / "started"); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop = true;
    });
    auto start = std::chrono::steady_clock::now();
    tuneNets({&rook, &knight}, setForTheNets(), false, paths(), &stop);
    auto took = std::chrono::steady_clock::now() - start;
    ender.join();

    EXPECT_LT(took, std::chrono::seconds(30)) << "the trainer's minute ran on";
    EXPECT_FALSE(fs::exists(dir / "ran.txt")) << "the next net's trainer started";
    EXPECT_EQ(firstWeight(rook), 11);
    EXPECT_EQ(firstWeight(*netNamed("PawnKingEndgame")), 11) << "no net is reloaded";
    const std::string& log = trainingLogText();
    EXPECT_NE(log.find("\"RookEndgame\" failed: the run was stopped as the program ends"), std::string::npos) << log;
    EXPECT_NE(log.find("Tuning stopped; the nets keep their weights.\r\n"), std::string::npos) << log;
}

// The trainer's folder may hold an apostrophe or any other character that
// the command processor can quote; one that it cannot quote is refused, and
// the log says why.
TEST_F(TrainerRunsTest, TheTrainerRunsInAFolderOfAnyNameTheShellCanQuote) {
    ChessBaseNet& rook = *netNamed("RookEndgame");
    rook.trainCommand = "sh trainer.sh";
    for (const char* name : {"o'brien", "say \"hi\" $HOME `id`", "50% & more; (x) | y"}) {
        std::string trainerRoot = root + name + "/";
        fs::create_directories(trainerRoot + "Training/NN");
        writeTextWeights(trainerRoot + "ready.txt", rook, "0.5");
        std::ofstream(trainerRoot + "Training/NN/trainer.sh") << "cp ../../ready.txt RookEndgameWeights.txt\n";
        EXPECT_TRUE(runTrainer(rook, false, {trainerRoot, trainerRoot, trainerRoot + "Training/NN"}))
            << name << "\n" << trainingLogText();
    }
    logClear();
    EXPECT_FALSE(runTrainer(rook, false, {root, root, root + std::string("NN\0x", 4)}));
    EXPECT_NE(trainingLogText().find("\"RookEndgame\" failed: the folder \"" + root + "NN"), std::string::npos);
    EXPECT_NE(trainingLogText().find("cannot stand in a command: it holds a NUL character"), std::string::npos)
        << trainingLogText();
}

// The workbench's own command line with our trainer: a short run writes text
// weights that the reload puts into the net, and a continued run starts from them.
TEST_F(TrainerRunsTest, OurTrainerRunOfAFewStepsReloadsIntoTheNet) {
    if (runBatchCommand("command -v python", "").status != 0) GTEST_SKIP() << "no \"python\" on the path";
    for (const char* script : {"trainNet.py", "reTrainNet.py", "net_trainer.py"})
        fs::copy_file(fs::path(VELKIN_SOURCE_DIR) / "training/trainer" / script, dir / "Training/NN" / script);
    setenv("VELKIN_TRAIN_EPOCHS", "2", 1);
    const struct {
        const char* fen;
        float result;
    } samples[] = {
        {"r7/5k2/8/3p4/3P4/8/4K3/R7 w - - 0 1", 0.5f},  {"8/5k2/8/3p4/3P4/8/4K3/R7 w - - 0 1", 1.0f},
        {"r7/5k2/8/3p4/3P4/8/4K3/8 b - - 0 1", 0.0f},   {"8/2k5/1p6/8/8/6P1/4K3/3R4 b - - 0 1", 0.9f},
        {"3r4/8/2k5/8/1P6/8/4K1p1/8 w - - 0 1", 0.2f},  {"8/8/1k6/pr6/8/P7/1K6/R7 w - - 0 1", 0.5f},
    };
    PositionList positions{};
    allocatePositionList(positions, 8);
    positions.count = positions.cursor = 0;
    for (const auto& s : samples) {
        PositionRecord& r = positions.records[size_t(positions.count++)];
        r.position = positionFromFen(s.fen);
        r.result = s.result;
    }
    ChessBaseNet& rook = *netNamed("RookEndgame");
    // Before the export the trainer finds no files, and its complaint reaches the log.
    EXPECT_FALSE(runTrainer(rook, false, paths()));
    EXPECT_NE(trainingLogText().find("status 1; the net keeps its weights.\r\n    trainNet.py: "), std::string::npos)
        << trainingLogText();
    exportTrainingSets({&rook}, positions, root);
    rook.loadedFromText = 0;
    EXPECT_TRUE(runTrainer(rook, false, paths())) << trainingLogText();
    EXPECT_GE(reloadNetWeights({}, root), 1);
    EXPECT_TRUE(rook.loadedFromText);
    EXPECT_TRUE(runTrainer(rook, true, paths())) << trainingLogText();
    unsetenv("VELKIN_TRAIN_EPOCHS");
}

// A reload while the engine analyses: the search is stopped before any weight
// changes, so no search thread reads a half-written block.
class TrainerRunsConcurrent : public TrainerRunsTest {
protected:
    void SetUp() override {
        TrainerRunsTest::SetUp();
        savedMode = runMode;
        runMode = WinBoard;
        if (!mainSearchThread(engine))
            initEngine(engine, 16, 2);
        else
            setThreadCount(engine, 2);
        engine.ponderEnabled = 0;
    }
    void TearDown() override {
        stopThreads(engine, 0);
        runMode = savedMode;
        TrainerRunsTest::TearDown();
    }
    RunMode savedMode = Gui;
};

TEST_F(TrainerRunsConcurrent, ReloadStopsTheRunningSearchFirst) {
    ChessBaseNet& general = *netNamed("General");
    writeTextWeights(weightsOf(general), general, "0.5");
    Position pos = positionFromFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    for (int round = 0; round < 3; round++) {
        startSearch(engine, pos, SearchMode::Analyze);
        waitUntilRequestTaken(engine);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ASSERT_TRUE(engineWorksOn(engine, SearchMode::Analyze));
        reloadNetWeights({}, root);
        EXPECT_FALSE(engineWorksOn(engine, SearchMode::Analyze));
        EXPECT_TRUE(general.loadedFromText);
        EXPECT_EQ(firstWeight(general), 128);
    }
}

}  // namespace
