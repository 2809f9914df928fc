// The tuner dialog over a dialog without a window whose combo boxes sort like
// the real ones: first selections, what a press reads back into the settings,
// which presses start a command, the close that never waits for the worker,
// the dialog's changes reaching each match run, and the N key that opens it.
#include "gui/tuner_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "chess/program_directory.h"
#include "platform/platform.h"
#include "tests/eval/net_test_support.h"
#include "tests/gui/fake_dialog.h"
#include "tests/gui/gui_fixture.h"
#include "tests/training/batch_script_lock.h"
#include "tests/training/held_log_display.h"
#include "tests/training/training_test_support.h"
#include "training/automatic_matches.h"
#include "training/training_log.h"

using namespace training_test;

namespace {

// Notification codes of the controls, with the values of Win32.
constexpr int EditChanged = 0x300, ComboSelectionChanged = 1, ButtonClicked = 0;

// Each test works in a directory of its own, which is also the current
// directory of the commands it starts.
class TunerDialogTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        ensureNetRegistry();
        savedDirectory = platform::currentDirectory();
        ASSERT_TRUE(platform::changeDirectory(dir.string()));
        dialog.sortedLists = {IDC_TUNER_NET, IDC_TUNER_FIRST_OPPONENT, IDC_TUNER_SECOND_OPPONENT, IDC_TUNER_OPENINGS,
                              IDC_TUNER_TIME};
        logic.onInit(dialog);
    }
    void TearDown() override {
        stopTrainingWorker(controller);
        platform::changeDirectory(savedDirectory);
        ScratchDirTest::TearDown();
    }

    void select(int id, const std::string& text) {
        const std::vector<std::string>& lines = dialog.lists[id];
        auto at = std::find(lines.begin(), lines.end(), text);
        ASSERT_NE(at, lines.end()) << text;
        dialog.listSelect(id, int(at - lines.begin()));
    }
    // A choice in a box as the user makes it: the box tells the dialog.
    void choose(int id, const std::string& text) {
        select(id, text);
        EXPECT_FALSE(logic.onCommand(dialog, id, ComboSelectionChanged));
    }
    void typeRounds(const std::string& text) {
        dialog.texts[IDC_TUNER_ROUNDS] = text;
        EXPECT_FALSE(logic.onCommand(dialog, IDC_TUNER_ROUNDS, EditChanged));
    }
    void clickTuneContinue() {
        dialog.checks[IDC_TUNER_TUNE_CONTINUE] = !dialog.checks[IDC_TUNER_TUNE_CONTINUE];
        EXPECT_FALSE(logic.onCommand(dialog, IDC_TUNER_TUNE_CONTINUE, ButtonClicked));
    }

    TrainingController controller;
    TunerDialogLogic logic{controller};
    FakeDialog dialog;
    std::string savedDirectory;
};

}  // namespace

TEST_F(TunerDialogTest, OpensWithTheDefaultSelections) {
    EXPECT_TRUE(logic.isOpen());
    EXPECT_EQ(dialog.texts[IDC_TUNER_ROUNDS], "1000");
    EXPECT_EQ(getComboText(dialog, IDC_TUNER_NET), "General");
    EXPECT_EQ(getComboText(dialog, IDC_TUNER_FIRST_OPPONENT), "");
    EXPECT_EQ(getComboText(dialog, IDC_TUNER_SECOND_OPPONENT), "");
    EXPECT_EQ(getComboText(dialog, IDC_TUNER_OPENINGS), "Hert500.pgn");
    EXPECT_EQ(getComboText(dialog, IDC_TUNER_TIME), "0/0:15+0.15");
    EXPECT_EQ(dialog.lists[IDC_TUNER_NET].size(), 13u);
    EXPECT_EQ(dialog.lists[IDC_TUNER_FIRST_OPPONENT].size(), 33u);
    EXPECT_EQ(dialog.lists[IDC_TUNER_OPENINGS].size(), 8u);
    EXPECT_EQ(dialog.lists[IDC_TUNER_TIME].size(), 9u);

    dialog.listReset(IDC_TUNER_TIME);
    EXPECT_EQ(getComboText(dialog, IDC_TUNER_TIME), "") << "nothing selected";
}

TEST_F(TunerDialogTest, RoundsAreReadAsAnUnsignedNumber) {
    const struct {
        const char* text;
        int32_t rounds;
    } cases[] = {{"1000", 1000}, {"  25", 25}, {"0", 0},      {"", 0},           {"abc", 0},
                 {"12x", 0},     {"-5", 0},    {"+5", 0},     {"2147483647", 2147483647},
                 {"2147483648", 0}};
    for (const auto& c : cases) EXPECT_EQ(parseRounds(c.text), c.rounds) << '"' << c.text << '"';
}

TEST_F(TunerDialogTest, APressReadsTheDialogIntoTheSettings) {
    dialog.texts[IDC_TUNER_ROUNDS] = "24";
    select(IDC_TUNER_SECOND_OPPONENT, "Berserk8.5");
    select(IDC_TUNER_TIME, "0/0:01+.01");
    select(IDC_TUNER_OPENINGS, "FRC");
    dialog.checks[IDC_TUNER_TUNE_CONTINUE] = true;
    publishTrainingDialog(controller, readDialogValues(dialog));
    readTrainingDialog(controller.settings, false);
    AutoMatchSettings& settings = controller.settings;
    EXPECT_EQ(settings.rounds, 24);
    EXPECT_EQ(settings.opponents, (std::vector<std::string>{"", "Berserk8.5"}));
    EXPECT_EQ(settings.timeControl, "0/0:01+.01");
    EXPECT_TRUE(settings.tuneContinue);
    EXPECT_EQ(settings.openingsFile, "noob_4moves.pgn") << "openings only with the flag";

    // A command press reads the openings too and configures the chosen net.
    EXPECT_TRUE(dialog.press(logic, 1072 /* Show Weights */));
    stopTrainingWorker(controller);
    EXPECT_EQ(settings.openingsFile, "FRC");
    EXPECT_TRUE(settings.chess960);
    EXPECT_EQ(settings.nets, std::vector<ChessBaseNet*>{positionNets[GeneralNetIndex]});
}

TEST_F(TunerDialogTest, OnlyAClickOnACommandButtonStartsIt) {
    select(IDC_TUNER_NET, "RookEndgame");
    EXPECT_FALSE(dialog.press(logic, IDC_TUNER_NET)) << "a combo box notification";
    EXPECT_FALSE(dialog.press(logic, DialogIdOk));
    EXPECT_TRUE(logic.onCommand(dialog, 1072, 5 /* double click */));
    EXPECT_FALSE(controller.worker.joinable());
    EXPECT_TRUE(controller.settings.nets.empty());

    EXPECT_TRUE(dialog.press(logic, 1072 /* Show Weights */));
    stopTrainingWorker(controller);
    ChessBaseNet* rook = netNamed("RookEndgame");
    EXPECT_EQ(controller.settings.nets, std::vector<ChessBaseNet*>{rook});
    std::string description;
    describeNet(rook->layers, description);
    EXPECT_EQ(trainingLogText(), description);
}

// The close box during a command hides the dialog at once: the command is
// asked to stop and the one waiting behind it dropped, but nothing waits for
// the worker, which goes on to the end of its step.
TEST_F(TunerDialogTest, ConcurrentCloseDuringACommandReturnsAtOnceAndStopsIt) {
    HeldLogDisplay display;
    EXPECT_TRUE(dialog.press(logic, 1072 /* Show Weights */));
    display.waitUntilHeld();
    EXPECT_TRUE(dialog.press(logic, 1055 /* Save Binary */));
    EXPECT_TRUE(dialog.press(logic, DialogIdCancel));
    EXPECT_TRUE(display.isHeld()) << "the close returned while the command runs";
    EXPECT_TRUE(dialog.ended);
    EXPECT_FALSE(logic.isOpen());
    EXPECT_TRUE(controller.settings.stopRequested);

    display.release();
    stopTrainingWorker(controller);
    EXPECT_FALSE(fs::exists("NeuralNets.nwt")) << "the command behind it never ran";
}

// A stand-in for the match tool that records its arguments and writes no
// games, so that every match of a run is told as failed and counts nothing.
class TunerMatchTest : public TunerDialogTest {
protected:
    MatchTools recordingTool() {
        std::string tool = file("tool.sh", "#!/bin/sh\necho \"$@\" >> " + dir.string() + "/calls.txt\n");
        fs::permissions(tool, fs::perms::owner_all);
        return {tool, dir.string() + "/", ""};
    }
    std::vector<std::string> toolCalls() { return readLines(dir.string() + "/calls.txt"); }
    static bool has(const std::string& call, const std::string& part) { return call.find(part) != std::string::npos; }

    BatchScriptLock batchLock;
};

// Run Match and Auto Learn take the dialog's rounds, opponents, time control
// and tune-continue box again at every match run (here on the test's thread,
// standing for the worker), so that changes made while the dialog is open
// reach the next run without another press; the openings stay as pressed.
TEST_F(TunerMatchTest, ChangesInTheOpenDialogReachEachMatchRun) {
    fs::create_directories("Training/pgn");
    MatchTools tool = recordingTool();
    AutoMatchSettings& settings = controller.settings;
    choose(IDC_TUNER_FIRST_OPPONENT, "Berserk8");
    choose(IDC_TUNER_TIME, "0/0:01+.01");
    choose(IDC_TUNER_OPENINGS, "8moves_v3.pgn");
    typeRounds("3");
    runMatches(settings, tool);
    std::vector<std::string> calls = toolCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(has(calls[0], "conf=Berserk8 ")) << calls[0];
    EXPECT_TRUE(has(calls[0], "tc=0/0:01+.01 ")) << calls[0];
    EXPECT_TRUE(has(calls[0], "-rounds 3 ")) << calls[0];
    EXPECT_TRUE(has(calls[0], "Openingbook/noob_4moves.pgn")) << calls[0];
    EXPECT_FALSE(settings.tuneContinue);

    choose(IDC_TUNER_FIRST_OPPONENT, "");
    choose(IDC_TUNER_SECOND_OPPONENT, "Fire8");
    typeRounds("5");
    clickTuneContinue();
    runMatches(settings, tool);
    calls = toolCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(has(calls[1], "conf=Fire8 ")) << calls[1];
    EXPECT_TRUE(has(calls[1], "-rounds 5 ")) << calls[1];
    EXPECT_TRUE(settings.tuneContinue);
    EXPECT_EQ(settings.openingsFile, "noob_4moves.pgn");
}

// Run Match pressed with an opponent chosen and Rounds 2, with a match tool
// on the PATH that complains twice on its error output and ends with status
// 1: the log shown at the end has the results table, then what failed and
// the tool's last error lines.
TEST_F(TunerMatchTest, RunMatchWithAFailingToolShowsTheFailureAfterTheTable) {
    const std::string program = std::string("cutechess-cli") + platform::ProgramFileSuffix;
    if (platform::pathExists(programDirectory() + "/" + program))
        GTEST_SKIP() << "a match tool beside the tests is found before the PATH";
    std::string tool = file("bin/" + program, "#!/bin/sh\necho 'Warning: Unknown engine configuration: \"Berserk8\"' >&2\n"
                                              "echo 'Finished match' >&2\nexit 1\n");
    fs::permissions(tool, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    setenv("PATH", ((dir / "bin").string() + platform::PathListSeparator + savedPath).c_str(), 1);
    HeldLogDisplay display;
    display.release();
    choose(IDC_TUNER_FIRST_OPPONENT, "Berserk8");
    typeRounds("2");
    EXPECT_TRUE(dialog.press(logic, 1065 /* Run Match */));
    // Waits for the command's end: a stop would end the match tool's run.
    for (bool running = true; running; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
        std::lock_guard<std::mutex> lock(controller.queueMutex);
        running = controller.workerTakesQueue;
    }
    setenv("PATH", savedPath.c_str(), 1);
    const std::string log =
        "No match results: there is no match file Training/pgn/autoMatch0.pgn.\r\n"
        "The match against \"Berserk8\" failed: the match tool ended with status 1.\r\n"
        "    Warning: Unknown engine configuration: \"Berserk8\"\r\n    Finished match\r\n";
    std::vector<std::string> shown = display.shownTexts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), log);
    EXPECT_EQ(controller.settings.rounds, 2);
}

// Run Match, the tuner closed at once (its log display withdrawn), the match
// tool failing only after the close: the tuner opened again shows the report
// at once, without waiting for another command's output.
TEST_F(TunerMatchTest, AReportMadeWhileTheTunerIsClosedIsShownWhenItOpensAgain) {
    const std::string program = std::string("cutechess-cli") + platform::ProgramFileSuffix;
    if (platform::pathExists(programDirectory() + "/" + program))
        GTEST_SKIP() << "a match tool beside the tests is found before the PATH";
    const std::string go = (dir / "go").string();
    std::string tool = file("bin/" + program, "#!/bin/sh\nfor i in $(seq 1000); do [ -e '" + go +
                                                  "' ] && break; sleep 0.01; done\n"
                                                  "echo 'Warning: Unknown engine configuration: \"Berserk8\"' >&2\nexit 1\n");
    fs::permissions(tool, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    setenv("PATH", ((dir / "bin").string() + platform::PathListSeparator + savedPath).c_str(), 1);
    setTrainingLogDisplay({});
    choose(IDC_TUNER_FIRST_OPPONENT, "Berserk8");
    EXPECT_TRUE(dialog.press(logic, 1065 /* Run Match */));
    EXPECT_TRUE(dialog.press(logic, DialogIdCancel));
    file("go", "");
    for (bool running = true; running; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
        std::lock_guard<std::mutex> lock(controller.queueMutex);
        running = controller.workerTakesQueue;
    }
    setenv("PATH", savedPath.c_str(), 1);

    logic.onInit(dialog);
    std::vector<std::string> shown;
    openTrainingLogDisplay([&](const std::string& text) { shown.push_back(text); });
    setTrainingLogDisplay({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("The match against \"Berserk8\" failed: the match tool ended with status 1.\r\n"
                            "    Warning: Unknown engine configuration: \"Berserk8\"\r\n"),
              std::string::npos)
        << shown[0];
}

TEST_F(GuiTest, NKeyOpensOneTunerDialogAndAgainAfterItsClose) {
    ensureNetRegistry();
    onKeyDown('N', false);
    ASSERT_EQ(host.tunerOpenings, 1);
    ASSERT_NE(host.tunerLogic, nullptr);
    EXPECT_EQ(getComboText(host.tunerDialog, IDC_TUNER_NET), "General");
    onKeyDown('N', false);
    EXPECT_EQ(host.tunerOpenings, 1);

    host.tunerDialog.listSelect(IDC_TUNER_OPENINGS, 0);
    host.keysReachMain = false;  // the keys were typed in the tuner
    EXPECT_TRUE(host.tunerDialog.press(*host.tunerLogic, DialogIdCancel));
    EXPECT_TRUE(host.tunerDialog.ended);
    EXPECT_TRUE(host.keysReachMain) << "its close gives the keys back to the main window";
    EXPECT_FALSE(host.tunerLogic->isOpen());
    onKeyDown('N', false);
    EXPECT_EQ(host.tunerOpenings, 2);
    EXPECT_EQ(getComboText(host.tunerDialog, IDC_TUNER_OPENINGS), "Hert500.pgn");
    host.tunerDialog.press(*host.tunerLogic, DialogIdCancel);
}
