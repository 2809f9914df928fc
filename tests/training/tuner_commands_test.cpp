// The tuner's file commands: Save Binary starts from the nets in force, takes
// the text weights over them and never writes a file without nets; the sharp
// filter says when its file cannot be written.
#include "training/tuner_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "eval/nets/net_registry.h"
#include "platform/file_write.h"
#include "tests/eval/net_random_weights.h"
#include "tests/eval/net_test_support.h"
#include "tests/file_size_limit.h"
#include "training/file_tools.h"
#include "training/position_sets.h"
#include "training/training_log.h"
#include "training_test_support.h"

using namespace training_test;

namespace {

std::vector<int16_t> weightsOf(const NeuralNetBase& net) {
    const NetLayer& last = net.layers.layers[net.layers.layerCount - 1];
    return {net.layers.weights, net.layers.weights + last.weightOffset + last.blockSize()};
}

class TunerCommandsTest : public ScratchWorkingDirTest {
protected:
    // Every net in force with random weights; answers their weights.
    static std::vector<std::vector<int16_t>> randomNetsInForce(uint64_t seed) {
        randomizeRegisteredNets(seed);
        setAllLoaded(true);
        std::vector<std::vector<int16_t>> weights;
        for (NeuralNetBase* net : allRegisteredNets()) weights.push_back(weightsOf(*net));
        return weights;
    }
    SavedNetState savedNets;
};

// Every value 0.5, which quantises to 128.
void writeHalfTextWeights(const std::string& path, const ChessBaseNet& net) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path);
    for (uint32_t i = 0; i < net.layers.totalWeights; i++) out << "0.5\n";
}

TEST_F(TunerCommandsTest, SaveBinaryTakesTheTextWeightsOverTheNetsInForce) {
    std::vector<std::vector<int16_t>> before = randomNetsInForce(21);
    std::vector<NeuralNetBase*> nets = allRegisteredNets();
    ChessBaseNet& trained = *positionNets[0];
    writeHalfTextWeights((dir / "root" / trained.weightsPath).string(), trained);

    ASSERT_EQ(saveBinaryWeights("out.nwt", (dir / "root").string()), 14);
    randomizeRegisteredNets(22);
    setAllLoaded(false);
    ASSERT_EQ(loadWeightsFile("out.nwt"), 14);
    for (size_t i = 1; i < nets.size(); i++) EXPECT_EQ(weightsOf(*nets[i]), before[i]) << nets[i]->name;
    for (int16_t w : weightsOf(trained)) ASSERT_EQ(w, 128);
}

// A file of empty records would leave every net unloaded at the next start.
TEST_F(TunerCommandsTest, SaveBinaryWithoutAnyNetLeavesTheFileAsItWas) {
    std::ofstream("NeuralNets.nwt") << "the nets of an earlier save";
    setAllLoaded(false);
    EXPECT_EQ(writeBinaryWeights("NeuralNets.nwt"), 0);
    EXPECT_EQ(readText("NeuralNets.nwt"), "the nets of an earlier save");
    EXPECT_EQ(trainingLogText(), "Save 0 nets to \"NeuralNets.nwt\": no net has weights");
    EXPECT_FALSE(fs::exists(platform::temporaryFileName("NeuralNets.nwt")));
}

// A stop (the tool's interrupt) raised before the file takes its name leaves
// the earlier file and no temporary file.
TEST_F(TunerCommandsTest, SaveBinaryStoppedLeavesTheFileAsItWas) {
    randomNetsInForce(23);
    std::ofstream("NeuralNets.nwt") << "the nets of an earlier save";
    std::atomic<bool> stop{true};
    EXPECT_EQ(writeBinaryWeights("NeuralNets.nwt", &stop), 0);
    EXPECT_EQ(readText("NeuralNets.nwt"), "the nets of an earlier save");
    EXPECT_NE(trainingLogText().find("failed: stopped before it was written"), std::string::npos)
        << trainingLogText();
    EXPECT_FALSE(fs::exists(platform::temporaryFileName("NeuralNets.nwt")));
}

// A trained file that a net refuses is named with why; Save Binary goes on
// as before and saves that net with the weights it had.
TEST_F(TunerCommandsTest, SaveBinaryNamesEachTextWeightsFileItRefuses) {
    std::vector<std::vector<int16_t>> before = randomNetsInForce(23);
    std::vector<NeuralNetBase*> nets = allRegisteredNets();
    const fs::path root = dir / "root";
    auto pathOf = [&](size_t net) { return (root / positionNets[net]->weightsPath).string(); };
    writeHalfTextWeights(pathOf(0), *positionNets[0]);
    const uint32_t cutShort = positionNets[1]->layers.totalWeights - 5;
    uint32_t otherNets = 0;  // the count of a net of another shape
    for (const ChessBaseNet* net : positionNets)
        if (!otherNets && net->layers.totalWeights != positionNets[3]->layers.totalWeights)
            otherNets = net->layers.totalWeights;
    const struct {
        size_t net;
        std::string text;
        std::string reason;
    } refused[] = {
        {1, std::string(cutShort * 4, ' '), "it holds " + std::to_string(cutShort) + " numbers where the net has " +
                                                std::to_string(positionNets[1]->layers.totalWeights) + " weights"},
        {2, "", "it holds no numbers"},
        {3, std::string(otherNets * 4, ' '), "it holds " + std::to_string(otherNets) + " numbers where the net has " +
                                                 std::to_string(positionNets[3]->layers.totalWeights) + " weights"},
        {4, "0.5\n[ 0.5 0.5 ]\n[ 0.5 7.5e ]\n", "its line 3 holds \"7.5e\", which is not a number"},
        {5, "", "it cannot be read: Is a directory"},
    };
    for (const auto& c : refused) {
        fs::create_directories(fs::path(pathOf(c.net)).parent_path());
        if (c.net == 5) {
            fs::create_directories(pathOf(c.net));
            continue;
        }
        std::string text = c.text;
        if (c.net != 4)
            for (size_t i = 0; i < text.size(); i += 4) text.replace(i, 4, "0.5\n");
        std::ofstream(pathOf(c.net)) << text;
    }

    ASSERT_EQ(saveBinaryWeights("out.nwt", root.string()), 14);
    const std::string& log = trainingLogText();
    EXPECT_EQ(log.rfind("Save 14 nets to \"out.nwt\"\r\n", 0), 0u) << log;
    for (const auto& c : refused) {
        std::string named = pathOf(c.net);
        named.insert(named.begin(), '"');
        named += "\" not taken: " + c.reason + ".\r\n";
        EXPECT_NE(log.find(named), std::string::npos) << log;
    }
    EXPECT_EQ(log.find(pathOf(0)), std::string::npos) << "the file that loaded is not named: " << log;

    randomizeRegisteredNets(24);
    ASSERT_EQ(loadWeightsFile("out.nwt"), 14);
    for (int16_t w : weightsOf(*nets[0])) ASSERT_EQ(w, 128);
    for (size_t i = 1; i < nets.size(); i++) EXPECT_EQ(weightsOf(*nets[i]), before[i]) << nets[i]->name;
}

// Each way the weights file cannot be written names the file and the
// system's reason after the count, and leaves no file behind.
TEST_F(TunerCommandsTest, SaveBinaryThatCannotWriteNamesTheFileAndTheReason) {
    setAllLoaded(true);
    fs::create_directories("a-directory.nwt");
    using platform::temporaryFileName;
    const struct {
        std::string path;
        std::string error;
        bool fullDisk;
    } cases[] = {
        {"no-folder/out.nwt", "cannot write \"no-folder/out.nwt\": No such file or directory", false},
        {"a-directory.nwt",
         "cannot rename \"" + temporaryFileName("a-directory.nwt") + "\" to \"a-directory.nwt\": Is a directory", false},
        {"full.nwt", "cannot write \"full.nwt\": File too large", true},
    };
    for (const auto& c : cases) {
        std::optional<FileSizeLimit> fullDisk;
        if (c.fullDisk) fullDisk.emplace(1000);
        EXPECT_EQ(writeBinaryWeights(c.path), 0) << c.path;
        fullDisk.reset();
        EXPECT_EQ(trainingLogText(), "Save 14 nets to \"" + std::string(c.path) + "\" failed: " + c.error);
        EXPECT_FALSE(fs::is_regular_file(c.path)) << c.path;
    }
}

TEST_F(TunerCommandsTest, SharpFilterThatCannotWriteSaysSo) {
    fs::create_directories("Training/pgn");
    std::ofstream("Training/pgn/GeneralAuto_combined.pgn")
        << "[White \"VelkinDev\"]\n[Round \"1\"]\n[Result \"0-1\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n0-1\n\n"
        << "[Black \"VelkinDev\"]\n[Round \"1\"]\n[Result \"1-0\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n1-0\n\n";
    filterSharpEpd({positionNets[GeneralNetIndex]});  // no openingBook folder
    const std::string& log = trainingLogText();
    EXPECT_NE(log.find("Cannot write openingBook/sharpGeneral.epd; 1 positions are not saved\r\n"
                       "    cannot write \"openingBook/sharpGeneral.epd\": No such file or directory\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Saved "), std::string::npos) << log;
}

// Three short decisive games, enough for a few picks each.
const char* const ShortGames =
    "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 Nf6 5. d4 exd4 6. cxd4 Bb4+ 1-0\n\n"
    "[Event \"x\"]\n[Result \"0-1\"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 h6 0-1\n\n"
    "[Event \"x\"]\n[Result \"1-0\"]\n\n1. c4 e5 2. Nc3 Nf6 3. Nf3 Nc6 4. g3 d5 5. cxd5 Nxd5 6. Bg2 Nb6 1-0\n\n";

// A fresh folder has its games but no "Training/epd/" yet.
TEST_F(TunerCommandsTest, ImportBasePgnMakesTheFolderOfItsSets) {
    fs::create_directories("Training/pgn");
    std::ofstream("Training/pgn/CCRL-4040.pgn") << ShortGames;
    importBasePgn();
    const std::string& log = trainingLogText();
    EXPECT_TRUE(fs::is_regular_file("Training/epd/velkin-ccrl.epd")) << log;
    EXPECT_NE(log.find("positions to Training/epd/velkin-ccrl.epd\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Cannot write"), std::string::npos) << log;
    EXPECT_EQ(log.find("no input of velkin-ccrl.epd"), std::string::npos) << log;
}

// An import that finds none of a set's games says which files it looked for,
// and writes no set: the sets' folder comes only with a set.
TEST_F(TunerCommandsTest, ImportBasePgnWithoutGamesNamesTheFilesItLookedFor) {
    importBasePgn();
    const std::string& log = trainingLogText();
    EXPECT_FALSE(fs::exists("Training/epd")) << log;
    for (const char* line : {"Import Base PGN: no input of velkin-fcp.epd is there: Training/pgn/fcp-tourney-2020.pgn\r\n",
                             "Import Base PGN: no input of velkin-allEndgames.epd is there: "
                             "Training/pgn/AllEndgames.pgn Training/pgn/AllEndgames2.pgn\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << log;
    size_t sets = 0;
    for (size_t at = log.find("no input of "); at != std::string::npos; at = log.find("no input of ", at + 1)) sets++;
    EXPECT_EQ(sets, standardPositionSets().size() + endgamePositionSets().size());
    EXPECT_EQ(log.substr(log.size() - 24), "Import Base PGNs done.\r\n");
}

}  // namespace
