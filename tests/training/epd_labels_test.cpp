// Labels of scored position lines: the forms the workbench and EPD files
// write pass, and a label that is there but not a score from 0 to 1 never
// does; a missing one only where labels are required.
#include "training/epd_labels.h"

#include <gtest/gtest.h>

#include "chess/fen.h"
#include "chess/test_setup.h"

#include <string>
#include <vector>

namespace {

const std::string Fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
const std::string Pawns = "4k3/8/8/8/8/8/4P3/4K3 w - -";  // the four fields alone

TEST(EpdLabels, FaultsOfEachForm) {
    const struct {
        std::string line;
        LabelFault optional, required;
    } cases[] = {
        {Fen + " \"0.820\";", LabelFault::None, LabelFault::None},
        {Fen + " \"1\";", LabelFault::None, LabelFault::None},
        {Fen + " \"0.000\";", LabelFault::None, LabelFault::None},
        {Fen + " c9 \"1-0\";", LabelFault::None, LabelFault::None},
        {Fen + " bm e4; c9 \"1/2-1/2\";", LabelFault::None, LabelFault::None},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - \"0.3\";", LabelFault::None, LabelFault::None},
        {Fen + " 0-1", LabelFault::None, LabelFault::None},
        {Fen + ";", LabelFault::None, LabelFault::Missing},
        {Fen, LabelFault::None, LabelFault::Missing},
        {Fen + " bm e4; id \"BK.01\";", LabelFault::None, LabelFault::Missing},
        {Fen + " c9 \"abc\";", LabelFault::NotANumber, LabelFault::NotANumber},
        {Fen + " \"abc\";", LabelFault::NotANumber, LabelFault::NotANumber},
        {Fen + " c9 \"\";", LabelFault::NotANumber, LabelFault::NotANumber},
        {Fen + " c9;", LabelFault::NotANumber, LabelFault::NotANumber},
        {Fen + " \"1.7\";", LabelFault::OutOfRange, LabelFault::OutOfRange},
        {Fen + " c9 \"1.7\";", LabelFault::OutOfRange, LabelFault::OutOfRange},
        {Fen + " \"-0.2\";", LabelFault::OutOfRange, LabelFault::OutOfRange},
        {Fen + " \"10.0\";", LabelFault::OutOfRange, LabelFault::OutOfRange},
        // The draw and the win that the result reader would find inside them.
        {Fen + " \"-0.5\";", LabelFault::OutOfRange, LabelFault::OutOfRange},
        {Fen + " c9 \"-1.0\";", LabelFault::OutOfRange, LabelFault::OutOfRange},
        // The label decides, not a number in another operation.
        {Fen + " id \"1. e4\"; c9 \"abc\";", LabelFault::NotANumber, LabelFault::NotANumber},
        // A number or a result text followed by anything is no label.
        {Fen + " \"0,75\";", LabelFault::NotANumber, LabelFault::NotANumber},
        {Fen + " \"0.5x\";", LabelFault::NotANumber, LabelFault::NotANumber},
        {Fen + " c9 \"0.75junk\";", LabelFault::NotANumber, LabelFault::NotANumber},
        {Fen + " \"0.3 0.9\";", LabelFault::NotANumber, LabelFault::NotANumber},
        {Fen + " c9 \"0.5.5\";", LabelFault::NotANumber, LabelFault::NotANumber},
        {Fen + " c9 0.5x;", LabelFault::NotANumber, LabelFault::NotANumber},
        {Fen + " c9 \"1-0x\";", LabelFault::NotANumber, LabelFault::NotANumber},
        {Fen + " \"1-0x\";", LabelFault::NotANumber, LabelFault::NotANumber},
        {Fen + " c9 \"0.5\" 0.7;", LabelFault::NotANumber, LabelFault::NotANumber},
        // A quote that never closes: the label may go on beyond what was read.
        {Fen + " c9 \"0.68", LabelFault::NotANumber, LabelFault::NotANumber},
        // A bare label after the position's fields is read whole too.
        {Fen + " 0.95", LabelFault::None, LabelFault::None},
        {Fen + " [0.95]", LabelFault::None, LabelFault::None},
        {Fen + " 0.55x", LabelFault::NotANumber, LabelFault::NotANumber},
        {Fen + " 0.5 0.7", LabelFault::NotANumber, LabelFault::NotANumber},
        {Fen + " [0.05", LabelFault::NotANumber, LabelFault::NotANumber},
        {Fen + " 1.5", LabelFault::OutOfRange, LabelFault::OutOfRange},
        {Fen + " -0.5", LabelFault::OutOfRange, LabelFault::OutOfRange},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(labelFault(c.line.c_str(), LabelNeed::Optional), c.optional) << c.line;
        EXPECT_EQ(labelFault(c.line.c_str(), LabelNeed::Required), c.required) << c.line;
    }
}

// What passes is stored as written: the whole label, not a number elsewhere
// in the line.
TEST(EpdLabels, ValueIsTheWholeLabel) {
    const struct {
        std::string line;
        float value;
        GameResult code;
    } cases[] = {
        {Fen + " \"0.820\";", 0.82f, Running},
        {Fen + " \"0.500\";", 0.5f, Draw},
        {Fen + " c9 \"5e-1\";", 0.5f, Running},
        {Fen + " c9 \"1-0\";", 1.0f, WhiteWins},
        {Fen + " c9 0-1;", 0.0f, BlackWins},
        // A bare number is read whole, not as the result text inside it.
        {Fen + " c9 0.7;", 0.7f, Running},
        {Fen + " c9 0.5;", 0.5f, Draw},
        {Fen + " c9 1.0;", 1.0f, WhiteWins},
        {Fen + " bm e4; c9 \"1/2-1/2\";", 0.5f, Draw},
        {Fen + " id \"1. e4\"; c9 \"0.3\";", 0.3f, Running},
        {Fen + " 1-0", 1.0f, WhiteWins},
        {Fen + ";", 0.5f, Running},
        // c9 gives the target, never a result word in another operation's
        // quoted text; with no c9 the result's place gives it, where a result
        // word is read as a word.
        {Fen + " bm e4; id \"result 1-0\"; c9 \"0-1\";", 0.0f, BlackWins},
        {Fen + " id \"x c9 1-0\"; c9 \"1/2-1/2\";", 0.5f, Draw},
        {Fen + " \"0.3\"; c9 \"1-0\";", 1.0f, WhiteWins},
        {Fen + " bm e4; id \"result 1-0\";", 0.5f, Running},
        {Pawns + " 1-0 {won}", 1.0f, WhiteWins},
        {Pawns + " 0-1 0 1", 0.0f, BlackWins},
        {Fen + " 1/2-1/2 {agreed}", 0.5f, Draw},
        {Pawns + "; 1-0", 1.0f, WhiteWins},
    };
    for (const auto& c : cases) {
        EpdLabel label = readEpdLabel(c.line.c_str(), LabelNeed::Optional);
        EXPECT_EQ(label.fault, LabelFault::None) << c.line;
        EXPECT_FLOAT_EQ(label.value, c.value) << c.line;
        EXPECT_EQ(label.code, c.code) << c.line;
    }
}

// A bare label after the position's fields, or one in brackets, is read as
// its quoted form is: whole, not as the result text at its start. Right after
// the four fields the position reader takes it for no clock (small scores
// come with an exponent from other programs).
TEST(EpdLabels, BareLabelReadsAsItsQuotedForm) {
    initChessOnce();
    const struct {
        const char* label;
        float value;
    } cases[] = {
        {"0.55", 0.55f}, {"0.05", 0.05f}, {"0.95", 0.95f},  {"0.5", 0.5f},      {"1", 1.0f},
        {"0", 0.0f},     {"1-0", 1.0f},   {"0-1", 0.0f},    {"1/2-1/2", 0.5f},  {"1e-05", 1e-05f},
        {"2.5E-1", 0.25f},
    };
    for (const auto& c : cases) {
        EpdLabel quoted = readEpdLabel((Fen + " \"" + c.label + "\";").c_str(), LabelNeed::Required);
        ASSERT_EQ(quoted.fault, LabelFault::None) << c.label;
        std::vector<std::string> lines = {Fen + " " + c.label, Fen + " " + c.label + ";",
                                          Fen + " [" + c.label + "]", Fen + " " + c.label + " ; from a game"};
        // Without the clock fields (a whole number there would be the clock).
        if (std::string(c.label).find_first_not_of("0123456789") != std::string::npos)
            lines.push_back(Pawns + " " + c.label);
        for (const std::string& line : lines) {
            EpdLabel bare = readEpdLabel(line.c_str(), LabelNeed::Required);
            EXPECT_EQ(bare.fault, LabelFault::None) << line;
            EXPECT_FLOAT_EQ(bare.value, c.value) << line;
            EXPECT_EQ(bare.code, quoted.code) << line;
            Position position;
            CastlingInfo castling;
            std::string reason;
            EXPECT_TRUE(parseFen(position, line, castling, &reason)) << line << ": " << reason;
        }
    }
}

}  // namespace
