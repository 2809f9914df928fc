// The tuner dialog over a dialog without a window whose combo boxes sort like
// the real ones: first selections, what a press reads back into the settings,
// which presses start a command, and the N key that opens it: one dialog at a
// time, opened again after its close, always with the first selections.
#include "gui/tuner_window.h"

#include <gtest/gtest.h>

#include "tests/eval/net_test_support.h"
#include "tests/gui/fake_dialog.h"
#include "tests/gui/gui_fixture.h"
#include "training/training_log.h"

namespace {

class TunerDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureNetRegistry();
        dialog.sortedLists = {IDC_TUNER_NET, IDC_TUNER_FIRST_OPPONENT, IDC_TUNER_SECOND_OPPONENT, IDC_TUNER_OPENINGS,
                              IDC_TUNER_TIME};
        logic.onInit(dialog);
    }
    void TearDown() override { stopTrainingWorker(controller); }

    void select(int id, const std::string& text) {
        const std::vector<std::string>& lines = dialog.lists[id];
        auto at = std::find(lines.begin(), lines.end(), text);
        ASSERT_NE(at, lines.end()) << text;
        dialog.listSelect(id, int(at - lines.begin()));
    }

    TrainingController controller;
    TunerDialogLogic logic{controller};
    FakeDialog dialog;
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
    readTrainingDialog(dialog, controller.settings, false);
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

TEST_F(TunerDialogTest, CloseEndsTheDialogAndStopsTheWorker) {
    std::atomic<bool> sawStop{false};
    controller.workerDone = false;
    controller.worker = std::thread([&] {
        while (!controller.settings.stopRequested) std::this_thread::yield();
        sawStop = true;
        controller.workerDone = true;
    });
    EXPECT_TRUE(dialog.press(logic, DialogIdCancel));
    EXPECT_TRUE(dialog.ended);
    EXPECT_FALSE(logic.isOpen());
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(controller.worker.joinable());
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
    EXPECT_TRUE(host.tunerDialog.press(*host.tunerLogic, DialogIdCancel));
    EXPECT_TRUE(host.tunerDialog.ended);
    EXPECT_FALSE(host.tunerLogic->isOpen());
    onKeyDown('N', false);
    EXPECT_EQ(host.tunerOpenings, 2);
    EXPECT_EQ(getComboText(host.tunerDialog, IDC_TUNER_OPENINGS), "Hert500.pgn");
    host.tunerDialog.press(*host.tunerLogic, DialogIdCancel);
}
