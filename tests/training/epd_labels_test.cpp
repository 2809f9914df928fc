// Labels of scored position lines: the forms the workbench and EPD files
// write pass, and a label that is there but not a score from 0 to 1 never
// does; a missing one only where labels are required.
#include "training/epd_labels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string Fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";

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
        // A number that the result reader would store as 0.5.
        {Fen + " c9 0.7;", LabelFault::NotANumber, LabelFault::NotANumber},
        // The label decides, not a number in another operation.
        {Fen + " id \"1. e4\"; c9 \"abc\";", LabelFault::NotANumber, LabelFault::NotANumber},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(labelFault(c.line.c_str(), LabelNeed::Optional), c.optional) << c.line;
        EXPECT_EQ(labelFault(c.line.c_str(), LabelNeed::Required), c.required) << c.line;
    }
}

}  // namespace
