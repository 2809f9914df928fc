// Training data export: the struct file's shape, rows equal to the nets' own
// feature vectors, the colour-flipped copies with their 1 - label, and the
// files of a failed or empty export.
#include "training/training_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "eval/nets/net_registry.h"
#include "platform/file_write.h"
#include "tests/eval/net_test_support.h"
#include "tests/file_size_limit.h"
#include "training/file_tools.h"
#include "training/training_log.h"

namespace fs = std::filesystem;

namespace {

struct Sample {
    const char* fen;
    float result;
    const char* flippedFen;  // the same position flipped by hand
};

// Two middlegames for "General", a pawn ending (never mirrored) and an
// opposite-bishop ending (mirrored), with labels that are not 0.5.
const Sample Samples[] = {
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 1.0f,
     "rnbqkb1r/pppp1ppp/5n2/4p3/4P3/2N5/PPPP1PPP/R1BQKBNR b KQkq - 2 3"},
    {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w Kq d6 0 3", 0.3f,
     "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b Qk - 0 3"},
    {"8/5k2/8/3p4/3P4/8/4K3/8 b - - 0 1", 0.0f, "8/4k3/8/3p4/3P4/8/5K2/8 w - - 0 1"},
    {"8/4k3/3b4/3p4/3P4/5B2/4K3/8 w - - 0 1", 0.75f, "8/4k3/5b2/3p4/3P4/3B4/4K3/8 b - - 0 1"},
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TrainingExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureNetRegistry();
        const char* base = std::getenv("TEST_TMPDIR");
        dir = fs::path(base ? base : "/tmp") /
              ("export-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir / "Training/NN");
        root = dir.string() + "/";
        allocatePositionList(positions, 16);
        positions.count = positions.cursor = 0;
        for (const Sample& s : Samples) add(s.fen, s.result);
        // A line that is no position stays in the list unparsed.
        PositionRecord& junk = positions.records[size_t(positions.count++)];
        std::strcpy(junk.text, "not a position");
        logClear();
    }
    void TearDown() override { fs::remove_all(dir); }

    void add(const char* fen, float result) {
        PositionRecord& r = positions.records[size_t(positions.count++)];
        r.position = positionFromFen(fen);
        r.result = result;
    }
    // The row the export must write for a position: the net's vector, then the pawn net's.
    static std::string expectedRow(const ChessBaseNet& net, const Position& pos) {
        std::vector<int16_t> values(exportRowLength(net), 0);
        net.fillFeatureVector(pos, values.data());
        if (const ChessBaseNet* pawnNet = pawnNetOf(net))
            pawnNet->fillFeatureVector(pos, values.data() + net.layers.inputCount * (net.twoSided ? 2 : 1));
        std::string row;
        for (int16_t v : values) row += char(v);
        return row;
    }
    std::string dataOf(const ChessBaseNet& net) { return readFile(root + net.dataPath); }
    std::vector<float> labelsOf(const ChessBaseNet& net) {
        std::string bytes = readFile(root + net.labelsPath);
        std::vector<float> labels(bytes.size() / sizeof(float));
        std::memcpy(labels.data(), bytes.data(), labels.size() * sizeof(float));
        return labels;
    }

    fs::path dir;
    std::string root;
    PositionList positions{};
};

TEST_F(TrainingExportTest, StructFilesGiveRowLengthLayerCountAndOutputs) {
    const struct {
        const char* net;
        const char* text;
    } cases[] = {
        {"General", "1129\n5\n640\n16\n16\n16\n1\n"},
        {"PawnKingEndgame", "386\n4\n256\n16\n16\n1\n"},
        {"GeneralEndgame", "1156\n4\n320\n16\n16\n1\n"},
        {"OppositeBishopEndgame", "642\n4\n256\n16\n16\n1\n"},
    };
    add("r7/5k2/8/3p4/3P4/8/4K3/RN6 w - - 0 1", 0.5f);  // a sample for "GeneralEndgame"
    for (const auto& c : cases) {
        ChessBaseNet* net = netNamed(c.net);
        ASSERT_NE(net, nullptr) << c.net;
        exportNetTrainingSet(*net, positions, root);
        EXPECT_EQ(readFile(root + net->structPath), c.text) << c.net;
    }
}

// Each accepted sample is the net's own vector; a mirrored net follows it at
// once with the vector of the hand-flipped position and the label 1 - v.
TEST_F(TrainingExportTest, RowsAreTheNetsVectorsAndMirroredCopiesFollowTheirSample) {
    for (const char* name : {"General", "PawnKingEndgame", "OppositeBishopEndgame"}) {
        const ChessBaseNet& net = *netNamed(name);
        std::string expected;
        std::vector<float> expectedLabels;
        int32_t accepted = 0;
        for (const Sample& s : Samples) {
            Position pos = positionFromFen(s.fen);
            if (!net.isApplicable(pos)) continue;
            accepted++;
            expected += expectedRow(net, pos);
            expectedLabels.push_back(s.result);
            if (!net.exportMirrored) continue;
            expected += expectedRow(net, positionFromFen(s.flippedFen));
            expectedLabels.push_back(1.0f - s.result);
        }
        ASSERT_GT(accepted, 0) << name;
        EXPECT_EQ(exportNetTrainingSet(net, positions, root), accepted) << name;
        std::string data = dataOf(net);
        size_t rows = size_t(accepted) * (net.exportMirrored ? 2 : 1);
        EXPECT_EQ(data.size(), rows * exportRowLength(net)) << name;
        EXPECT_TRUE(data == expected) << name;
        EXPECT_EQ(data.find_first_not_of(std::string("\0\1", 2)), std::string::npos) << name;
        EXPECT_EQ(labelsOf(net), expectedLabels) << name;
    }
    EXPECT_EQ(exportNetTrainingSet(*netNamed("General"), positions, root), 2);
    EXPECT_EQ(labelsOf(*netNamed("General")), (std::vector<float>{1.0f, 0.0f, 0.3f, 1.0f - 0.3f}));
}

TEST_F(TrainingExportTest, FlippedCopySwapsColoursSideAndRightsAndDropsEnPassant) {
    const Sample cases[] = {
        {"4k3/8/8/8/8/8/4P3/R3K2R w KQ - 0 1", 0, "r3k2r/4p3/8/8/8/8/8/4K3 b kq - 0 1"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", 0, "4k3/8/8/8/3Pp3/8/8/4K3 b - - 0 2"},
        {"r3k3/8/8/8/8/8/8/4K2R b Kq - 5 9", 0, "4k2r/8/8/8/8/8/8/R3K3 w Qk - 5 9"},
    };
    for (const Sample& c : cases) {
        Position flipped = colorFlippedPosition(positionFromFen(c.fen));
        Position expected = positionFromFen(c.flippedFen);
        EXPECT_EQ(std::memcmp(flipped.board, expected.board, sizeof expected.board), 0) << c.fen;
        EXPECT_EQ(flipped.sideToMove, expected.sideToMove) << c.fen;
        EXPECT_EQ(flipped.castlingRights, expected.castlingRights) << c.fen;
        EXPECT_EQ(flipped.enPassant, NoSquare) << c.fen;
        EXPECT_EQ(flipped.hash, expected.hash) << c.fen;
        EXPECT_EQ(flipped.halfMoveClock, positionFromFen(c.fen).halfMoveClock) << c.fen;
    }
}

// A net that accepts none of the samples keeps its earlier files, which
// empty ones would replace, and the log says why; the log counts positions,
// not rows; the export leaves no temporary file behind.
TEST_F(TrainingExportTest, LogCountsPositionsAndANetWithoutSamplesKeepsItsFiles) {
    std::vector<ChessBaseNet*> nets{netNamed("QueenEndgame"), netNamed("General")};
    for (const std::string& path : {nets[0]->structPath, nets[0]->dataPath, nets[0]->labelsPath}) {
        fs::create_directories(fs::path(root + path).parent_path());
        std::ofstream(root + path) << "earlier " << path;
    }
    std::vector<std::string> failures = exportTrainingSets(nets, positions, root);
    EXPECT_EQ(failures, std::vector<std::string>{"QueenEndgame: no training position is for the net"});
    for (const std::string& path : {nets[0]->structPath, nets[0]->dataPath, nets[0]->labelsPath})
        EXPECT_EQ(readFile(root + path), "earlier " + path);
    EXPECT_EQ(trainingLogText(),
              "The training set of \"QueenEndgame\" is not written: no training position is for the net; its "
              "earlier files are kept.\r\n"
              "Saved training set \"Training/NN/GeneralData.dat\" with 2 positions.\r\n");
    for (const ChessBaseNet* net : nets)
        for (const std::string& path : {net->structPath, net->dataPath, net->labelsPath})
            EXPECT_FALSE(fs::exists(platform::temporaryFileName(root + path))) << path;
}

// An export that cannot be written whole leaves the earlier export whole:
// the second or third file blocked (a directory at its name, a full disk,
// a missing folder), the three earlier files are
// byte for byte what they were, and the failure names the file and the
// system's reason, in the log as well, in place of the line that says saved.
TEST_F(TrainingExportTest, AnExportThatCannotBeWrittenKeepsTheEarlierExportWhole) {
    const ChessBaseNet& net = *netNamed("General");
    const std::vector<std::string> paths{root + net.structPath, root + net.dataPath, root + net.labelsPath};
    // The disk fills at the data file, the largest of the three (4516 bytes).
    const struct {
        size_t file;
        bool fullDisk;
        const char* reason;
    } cases[] = {
        {2, false, "Is a directory"},
        {1, false, "Is a directory"},
        {1, true, "File too large"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(exportNetTrainingSet(net, positions, root), 2);
        std::vector<std::string> earlier;
        for (const std::string& path : paths) earlier.push_back(readFile(path));
        positions.records[0].result = 0.25f;  // the new export differs from the earlier one
        std::string blocked = c.fullDisk ? platform::temporaryFileName(paths[c.file]) : paths[c.file];
        if (!c.fullDisk) {
            fs::remove(paths[c.file]);
            fs::create_directories(blocked);
        }

        logClear();
        std::optional<FileSizeLimit> fullDisk;
        if (c.fullDisk) fullDisk.emplace(1000);
        std::vector<std::string> failures = exportTrainingSets({netNamed("General")}, positions, root);
        fullDisk.reset();
        for (size_t i = 0; i < paths.size(); i++) {
            if (i != c.file || c.fullDisk) {
                EXPECT_TRUE(readFile(paths[i]) == earlier[i]) << blocked << ": " << paths[i];
            }
        }
        ASSERT_EQ(failures.size(), 1u) << blocked;
        EXPECT_NE(failures[0].find(paths[c.file]), std::string::npos) << failures[0];
        EXPECT_NE(failures[0].find(c.reason), std::string::npos) << failures[0];
        const std::string& log = trainingLogText();
        // The line that says the set is not written stands where "Saved" would.
        EXPECT_EQ(log.rfind("The training set of \"General\" is not written: ", 0), 0u) << log;
        EXPECT_EQ(log.find("Saved "), std::string::npos) << log;
        EXPECT_NE(log.find(paths[c.file]), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;

        if (!c.fullDisk) fs::remove_all(blocked);
        positions.records[0].result = 1.0f;
        for (const std::string& path : paths) {
            EXPECT_FALSE(fs::exists(platform::temporaryFileName(path))) << path;
            EXPECT_FALSE(fs::exists(path + ".old")) << path;
        }
    }

    std::string missing = (dir / "no-such-directory").string() + "/";
    std::string error;
    EXPECT_EQ(exportNetTrainingSet(net, positions, missing, &error), 0);
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
