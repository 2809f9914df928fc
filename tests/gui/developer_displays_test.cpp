// The developer displays on fixed positions: the evaluation and its terms,
// the move classification, the quiescence search, the Syzygy probe with the
// test tables, perft, and the position-list browser.
#include <string>

#include "chess/fen.h"
#include "chess/position_list.h"
#include "eval/evaluate.h"
#include "eval/eval_params.h"
#include "eval/nets/net_registry.h"
#include "gui/developer_displays.h"
#include "gui/resource_ids.h"
#include "gui/score_text.h"
#include "search/reduction_tables.h"
#include "tablebase/tablebase_registry.h"
#include "tests/gui/gui_fixture.h"

namespace {

// Test tables come from the directory named by the VELKIN_TESTDATA macro. The probe test needs
// them, and it asserts that loading them works.
const std::string SyzygyDir = std::string(VELKIN_TESTDATA) + "/syzygy";

class GuiDisplays : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        // The function-local static runs its lambda once per process, so the evaluation
        // parameters, nets and reduction tables are built by the first test only. Each later SetUp
        // finds them ready. GuiTest::SetUp runs before it every time.
        static bool evaluationReady = [] {
            initEvalParams();
            buildNeuralNets();  // no weights file here: the hand-crafted evaluation scores
            initReductionTables();
            return true;
        }();
        (void)evaluationReady;
    }
    // Positions read after the evaluation's tables exist, so that their
    // piece-square sums are right.
    void show(const char* fen) { startFrom(fen); }
    std::string shown() const { return host.panelText(IDC_STATUS_TEXT); }
    // The number after the label in a line "label: n ...".
    static int termValue(const std::string& text, const std::string& label) {
        size_t at = text.find(label + ": ");
        if (at == std::string::npos) return 0;
        // The number is read from just past "label: ". stoi skips the blanks of the padding, so "
        // King:  11 (15,  4)" gives 11. A label that is not in the text reads as 0, so a term
        // missing on both sides still compares equal.
        return std::stoi(text.substr(at + label.size() + 2));
    }
};

TEST_F(GuiDisplays, EvaluationShowsTheEnginesScoreAndTermsThatMirrorWithTheColours) {
    struct Case {
        const char* fen;
        const char* mirrored;
    };
    const Case cases[] = {
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
         "rnbqk2r/pppp1ppp/5n2/2b1p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R b KQkq - 4 4"},
        {"6k1/5ppp/8/3P4/8/8/5PPP/R5K1 w - - 0 1", "r5k1/5ppp/8/8/3p4/8/5PPP/6K1 b - - 0 1"},
        {"2kr3r/ppp2ppp/2n5/3q4/3P4/2P2N2/PP3PPP/R2QR1K1 b - - 0 15",
         "r2qr1k1/pp3ppp/2p2n2/3p4/3Q4/2N5/PPP2PPP/2KR3R w - - 0 15"},
    };
    const char* terms[] = {"Pieces", "Passed", "Tactical", "King", "SqTable"};
    for (const Case& c : cases) {
        show(c.fen);
        // The first position is shown by the E key and its mirror by the menu command, so both
        // routes to the evaluation display are covered.
        onKeyDown('E', false);
        std::string text = shown();
        EvalContext context;
        Position pos = currentPosition;
        char score[64];
        // The expected score is computed apart from the display, by evaluate and formatScore in
        // long form on a copy of the board. The display must begin with exactly that text.
        formatScore(score, sizeof score, evaluate(pos, context), pos, ScoreForm::Long);
        EXPECT_EQ(text.rfind("Eval = " + std::string(score) + " \n", 0), 0u) << text;
        // This asserts that Material is present, because termValue would turn a missing Material
        // line into 0 and the negation check below would then pass on nothing.
        ASSERT_NE(text.find(" Material: "), std::string::npos) << text;
        show(c.mirrored);
        onMenuCommand(IDM_DISPLAY_EVAL);
        std::string mirrored = shown();
        // Terms are White minus Black: the colour-mirrored position gives their negation.
        for (const char* term : terms) EXPECT_EQ(termValue(text, term), -termValue(mirrored, term)) << term << "\n" << text << mirrored;
        EXPECT_EQ(termValue(text, "Material"), -termValue(mirrored, "Material"));
    }
}

TEST_F(GuiDisplays, EvaluationTermLinesAreLeftOutWhenEmpty) {
    // A term that is zero in both colours gives no line at all.
    EXPECT_EQ(formatEvalTerm("King", 0, 0, 64), "");
    // A White value of NoScore also drops the line.
    EXPECT_EQ(formatEvalTerm("King", PackedScore(NoScore), makeScore(10, 10), 64), "");
    // Tapered half way: (20 + 10) / 2 = 15 for White, 4 for Black.
    EXPECT_EQ(formatEvalTerm("King", makeScore(20, 10), makeScore(4, 4), 64), "     King:  11 (15,  4)\n");
}

TEST_F(GuiDisplays, MoveInfoCountsTheLegalMovesByKind) {
    struct Case {
        const char* fen;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {StartFen, {"20 Moves\n  0 captures\n    (0 good)\n  0 checks\n    (0 mates)\n", "  0 unsafe\n"}},
        // In check: only the evasions count, and no checks are reported.
        {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", {"Check\n2 Moves\n  1 captures\n    (1 good)\n  0 checks\n"}},
        {"4k3/8/8/8/8/8/3qq3/4K3 w - - 0 1", {"Mate!\n0 Moves\n"}},
        // A mate in one on the back row.
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"    (1 mates)\n"}},
    };
    for (const Case& c : cases) {
        show(c.fen);
        // Draws are cleared before each case, so once the loop ends only the last case's drawing
        // is left. That case is the back-row mate in one.
        host.draws.clear();
        onKeyDown('F', false);
        for (const std::string& part : c.parts) EXPECT_NE(shown().find(part), std::string::npos) << c.fen << "\n" << shown();
    }
    // The mate in one gets its arrow.
    bool mateArrow = false;
    // The mate arrow is recognised by a triangle drawn in colour 0x0088FF.
    for (const DrawCall& d : host.drawsOf(DrawCall::Triangle)) mateArrow |= d.color == 0x0088FF;
    EXPECT_TRUE(mateArrow);
}

TEST_F(GuiDisplays, MoveInfoCountsRepetitionsOfThePositionInTheGame) {
    // Each knight goes out and comes back twice. That makes eight reversible plies, and the start
    // position is reached again.
    play({"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"});
    onKeyDown('F', false);
    EXPECT_NE(shown().find("\n(8 reversible count)\n(2 rep count)\n"), std::string::npos) << shown();
}

TEST_F(GuiDisplays, QuiescenceFindsTheCaptureAndShowsItsLine) {
    // The e4 pawn attacks the queen on d5, so the quiescence line is expected to begin with
    // exdxd5, written exd5.
    show("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    onKeyDown('Q', false);
    std::string text = shown();
    EXPECT_EQ(text.rfind("QSearch \n  Eval : ", 0), 0u) << text;
    EXPECT_NE(text.find("  Nodes : "), std::string::npos);
    EXPECT_NE(text.find("\n  exd5"), std::string::npos) << text;
}

TEST_F(GuiDisplays, TablebaseProbeTexts) {
    ASSERT_TRUE(initTablebases(SyzygyDir));
    struct Case {
        const char* fen;
        const char* text;
    };
    const Case cases[] = {
        {"8/8/8/8/8/8/2k5/K6Q w - - 0 1", "TB : WHITE WIN "},
        {"8/8/8/8/8/8/2k5/K6Q b - - 0 1", "TB : WHITE WIN "},
        {"8/8/8/8/8/8/2K5/k6q b - - 0 1", "TB : BLACK WIN "},
        {"8/8/8/4k3/8/8/2K5/6N1 w - - 0 1", "TB : DRAW"},
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "TB : MATE"},
        {"rnbqkbnr/8/8/8/8/8/8/4K3 w - - 0 1", "TB : Position not found.\nPieces : 9"},
        {"7k/8/8/8/8/8/PPPP4/1K3BN1 w - - 0 1", "TB : Position not found.\nPieces : 8"},
    };
    for (const Case& c : cases) {
        show(c.fen);
        onKeyDown('B', false);
        EXPECT_EQ(shown().rfind(c.text, 0), 0u) << c.fen << "\n" << shown();
    }
    initTablebases("");
}

TEST_F(GuiDisplays, PerftOfTheStartPositionGivesThePublishedCounts) {
    // Perft runs from the start position up to depth 5. Each depth gets its own line, and the time
    // taken follows.
    onMenuCommand(IDM_DISPLAY_PERFT);
    EXPECT_EQ(shown().rfind("Perft(1) = 20\nPerft(2) = 400\nPerft(3) = 8902\nPerft(4) = 197281\nPerft(5) = 4865609\n\n", 0),
              0u)
        << shown();
    EXPECT_NE(shown().find(" seconds\n"), std::string::npos);
}

TEST_F(GuiDisplays, BrowsingThePositionListStaysWithinIt) {
    PositionList saved{};
    // The global list is swapped with an empty one, so the test starts from nothing. It is swapped
    // back at the end.
    std::swap(saved, guiPositionList);
    onKeyDown('O', false);
    EXPECT_EQ(shown(), "") << "an empty list shows nothing";
    allocatePositionList(guiPositionList, 4);
    // Four slots are allocated, but the count and cursor start at 0, so the three appends fill
    // records 0 to 2.
    guiPositionList.count = guiPositionList.cursor = 0;
    const char* texts[] = {"8/8/4k3/8/2K5/8/1P6/8 w - - 0 1", "not a position", "4k3/8/8/8/8/8/8/4K2R w K - 0 1"};
    for (const char* text : texts) {
        appendPositionText(guiPositionList, text, 0);
        // The caption is written into the record just appended, which is count - 1. It is bounded
        // by PositionCaptionSize.
        std::snprintf(guiPositionList.records[guiPositionList.count - 1].caption, PositionCaptionSize, "caption %d",
                      guiPositionList.count);
    }
    onKeyDown('I', false);
    EXPECT_EQ(shown(), "Position 1 of 3\n\ncaption 1");
    EXPECT_EQ(fenOf(currentPosition), fenOf(positionFromFen(texts[0])));
    onKeyDown('O', false);
    EXPECT_EQ(shown(), "Position 2 of 3\n\ncaption 2");
    EXPECT_EQ(fenOf(currentPosition), fenOf(positionFromFen(texts[0]))) << "a text that does not read changes nothing";
    onKeyDown('O', false);
    // The second O press is made at the last record, and it must leave the cursor at 3 of 3.
    onKeyDown('O', false);
    EXPECT_EQ(shown(), "Position 3 of 3\n\ncaption 3");
    EXPECT_EQ(fenOf(currentPosition), fenOf(positionFromFen(texts[2])));
    std::swap(saved, guiPositionList);
}

}  // namespace
