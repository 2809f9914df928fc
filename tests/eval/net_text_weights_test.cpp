// Text weights: the number reader, quantisation, the text order of dense layers,
// and loading with its flags (an exact count only).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "chess/program_directory.h"
#include "eval/nets/weights_file.h"
#include "tests/eval/net_test_helpers.h"

namespace {

namespace fs = std::filesystem;

TEST(NetTextWeights, NumberReader) {
    struct Case {
        const char* text;
        std::vector<float> values;
    } cases[] = {
        {"[ 0.5 -0.25 3e-2 ]\n", {0.5f, -0.25f, 0.03f}},
        {"[0.5 -0.25][3e-2]", {0.5f, -0.25f, 0.03f}},
        {"Layer 1 2 3\n", {}},
        {"weights of Layers 0.5\n", {}},
        {"Layer 0.0123x45\n", {}},      // the whole line is skipped, its tokens unread
        {".5", {5.0f}},                  // the dot is skipped
        {"+3 -+2", {3.0f, 2.0f}},        // '+' is skipped, so is a '-' not followed by a digit
        {"- 5", {5.0f}},
        {"3.5e2 -0.001", {350.0f, -0.001f}},
        {"2.5\r\n", {2.5f}},
        {"", {}},
        {"no numbers here", {}},
    };
    for (const Case& c : cases) {
        std::vector<float> values;
        EXPECT_TRUE(parseTextWeightsLine(c.text, values)) << '"' << c.text << '"';
        EXPECT_EQ(values, c.values) << '"' << c.text << '"';
    }
}

// A number is the whole token, up to a space, a bracket or the line's end: a
// token that only starts as one stops the reading there and is named.
TEST(NetTextWeights, TokensThatOnlyStartAsNumbersAreNotNumbers) {
    struct Case {
        const char* text;
        std::vector<float> before;
        const char* token;
    } cases[] = {
        {"0.5 0.0123x45 7", {0.5f}, "0.0123x45"},
        {"[7.5e]", {}, "7.5e"},
        {"1..2", {}, "1..2"},
        {"1,2 3", {}, "1,2"},      // a comma does not end a number
        {"1\t2 4", {}, "1\t2"},    // nor does a tab
        {"12abc 7", {}, "12abc"},
        {"1-2", {}, "1-2"},
        {"x-7y", {}, "-7y"},
        {"0x10", {}, "0x10"},
    };
    for (const Case& c : cases) {
        std::vector<float> values;
        std::string token;
        EXPECT_FALSE(parseTextWeightsLine(c.text, values, &token)) << '"' << c.text << '"';
        EXPECT_EQ(values, c.before) << '"' << c.text << '"';
        EXPECT_EQ(token, c.token) << '"' << c.text << '"';
    }
}

TEST(NetTextWeights, Quantisation) {
    struct Case {
        float value;
        int16_t weight;
    } cases[] = {{0.5f, 128}, {-0.25f, -64}, {0.03f, 7}, {-0.001f, 0}, {0.0039f, 0}, {-1.0f / 256, -1},
                 {127.99f, 32765}, {128.0f, 32767}, {1e9f, 32767}, {-128.0f, -32767}, {-1e9f, -32767}};
    for (const Case& c : cases) EXPECT_EQ(quantizeWeight(c.value), c.weight) << c.value;
}

class TextFile {
public:
    explicit TextFile(const std::string& text, std::string path = "") {
        static int counter = 0;
        path_ = path.empty() ? (fs::temp_directory_path() / ("velkin_text_" + std::to_string(::getpid()) + "_" +
                                                            std::to_string(counter++) + ".txt")).string()
                             : path;
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TextFile() {
        std::error_code e;
        fs::remove(path_, e);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Lines are read whole however long: a number on any boundary of a line
// buffer, a minus sign too, stays one number, "Layer" anywhere in a line skips
// the whole line, and a lone CR ends a line as LF does.
TEST(NetTextWeights, LongLinesAreReadWhole) {
    std::vector<float> expected;
    std::string shortLines, longLine;
    for (int i = 0; i < 3000; i++) {
        std::string number = i % 2 ? "-" : "";
        number += std::to_string(i) + ".5";
        expected.push_back(std::stof(number));
        shortLines += number + "\n";
        longLine += number + " ";
    }
    // A minus sign on each side of where a 2047-character piece would end.
    for (size_t pad : {2045u, 2046u, 2047u, 2048u}) {
        std::vector<float> values;
        TextFile file(std::string(pad, ' ') + "-12345 6\n" + std::string(2040, ' ') + "1 2 3  Layer 4\r7\n");
        ASSERT_TRUE(readTextWeights(file.path(), values)) << pad;
        EXPECT_EQ(values, (std::vector<float>{-12345, 6, 7})) << pad;
    }
    for (const std::string& text : {shortLines, longLine + "\n", "\xEF\xBB\xBF" + longLine}) {
        std::vector<float> values;
        TextFile file(text);
        ASSERT_TRUE(readTextWeights(file.path(), values));
        EXPECT_EQ(values, expected);
    }
}

TEST(NetTextWeights, MissingFileIsAFailure) {
    std::vector<float> values;
    EXPECT_FALSE(readTextWeights("/nonexistent/velkin/Weights.txt", values));
}

// A feature layer takes the text in storage order; a dense layer's text is
// input-major and is stored one row per output.
TEST(NetTextWeights, DenseLayersAreTransposed) {
    LayerStack stack;
    ASSERT_TRUE(buildTestStack(stack, {{2, 3, false, true}, {3, 2, true, false}}));
    std::vector<float> text;
    for (int i = 1; i <= 9; i++) text.push_back(float(i) / 256);      // feature: 2 rows of 3, then 3 biases
    for (int i = 11; i <= 18; i++) text.push_back(float(i) / 256);    // dense: 3 inputs x 2 outputs, then 2 biases
    text.push_back(99.0f);                                             // beyond totalWeights: not used
    ASSERT_EQ(quantizeWeights(stack, text), 17u);
    EXPECT_EQ(weightBlockOf(stack), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 15, 12, 14, 16, 17, 18}));
    EXPECT_EQ(stack.layers[1].bias[0], 17 * 256);
    EXPECT_EQ(stack.layers[0].bias[2], 9 * 256);
}

TEST(NetTextWeights, TooFewValuesChangeNothing) {
    LayerStack stack;
    ASSERT_TRUE(buildTestStack(stack, {{2, 3, false, true}}));
    fillRandomWeights(stack, 0x5EED0030, 100);
    const std::vector<int16_t> before = weightBlockOf(stack);
    EXPECT_EQ(quantizeWeights(stack, std::vector<float>(8, 1.0f)), 0u);
    EXPECT_EQ(weightBlockOf(stack), before);
}

// The weights as the trainer writes them: for each layer, input-major rows, then the biases.
std::string textWeightsOf(const LayerStack& stack) {
    std::string text;
    char number[32];
    for (uint32_t k = 0; k < stack.layerCount; k++) {
        const NetLayer& layer = stack.layers[k];
        text += "Layer " + std::to_string(k) + "\n";
        for (uint32_t i = 0; i < layer.inputs; i++) {
            text += "[";
            for (uint32_t o = 0; o < layer.outputs; o++) {
                int16_t w = layer.inputMajor ? layer.featureRow(i)[o] : layer.denseRow(o)[i];
                std::snprintf(number, sizeof number, " %.9g", double(w) / 256);
                text += number;
            }
            text += " ]\n";
        }
        text += "[";
        for (uint32_t o = 0; o < layer.outputs; o++) {
            std::snprintf(number, sizeof number, " %.9g", double(layer.biasRow()[o]) / 256);
            text += number;
        }
        text += " ]\n";
    }
    return text;
}

const std::vector<TestLayerShape> TextShape = {{40, 32, false, true}, {32, 16, false, false}, {16, 1, true, false}};

TEST(NetTextWeights, ExactCountLoadsAndRaisesBothFlags) {
    StackChessNet source(TextShape), net(TextShape);
    source.setupTopology();
    net.setupTopology();
    fillRandomWeights(source.layers, 0x5EED0031, 32767);
    TextFile file(textWeightsOf(source.layers));
    EXPECT_TRUE(net.loadTextWeightsFrom(file.path()));
    EXPECT_EQ(weightBlockOf(net.layers), weightBlockOf(source.layers));
    EXPECT_EQ(biasesOf(net.layers), biasesOf(source.layers));
    EXPECT_EQ(net.loaded, 1);
    EXPECT_EQ(net.loadedFromText, 1);
}

TEST(NetTextWeights, WrongCountIsRefusedWhole) {
    StackChessNet source(TextShape);
    source.setupTopology();
    fillRandomWeights(source.layers, 0x5EED0032, 30000);
    const std::string exact = textWeightsOf(source.layers);
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"one value too many", exact + "0.5\n"},
        {"one value too few", exact.substr(0, exact.rfind(' ', exact.rfind(" ]") - 1)) + " ]\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        for (uint8_t loadedBefore : {0, 1}) {
            StackChessNet net(TextShape);
            net.setupTopology();
            fillRandomWeights(net.layers, 0x5EED0033, 1000);
            net.loaded = loadedBefore;
            net.loadedFromText = 1;
            const std::vector<int16_t> before = weightBlockOf(net.layers);
            const std::vector<int32_t> beforeBias = biasesOf(net.layers);
            TextFile file(c.text);
            EXPECT_FALSE(net.loadTextWeightsFrom(file.path())) << c.what;
            EXPECT_EQ(weightBlockOf(net.layers), before) << c.what;
            EXPECT_EQ(biasesOf(net.layers), beforeBias) << c.what;
            EXPECT_EQ(net.loaded, loadedBefore) << c.what;
            EXPECT_EQ(net.loadedFromText, 0) << c.what;
        }
    }
    StackChessNet net(TextShape);
    net.setupTopology();
    EXPECT_FALSE(net.loadTextWeightsFrom("/nonexistent/velkin/Weights.txt"));
    EXPECT_EQ(net.loaded, 0);
}

// The file is refused at its first token that is not a number, with the
// line it is on; a net keeps its weights and the rejection names the line.
TEST(NetTextWeights, AFileWithATokenThatIsNotANumberIsRefusedWithItsLine) {
    StackChessNet source(TextShape);
    source.setupTopology();
    fillRandomWeights(source.layers, 0x5EED0035, 20000);
    const std::string exact = textWeightsOf(source.layers);
    const size_t thirdLine = exact.find('\n', exact.find('\n') + 1) + 1;
    for (const char* token : {"0.0123x45", "7.5e", "1..2"}) {
        // One value of line 3 replaced: the count stays that of the net.
        std::string text = exact;
        size_t value = text.find(' ', thirdLine) + 1;
        text.replace(value, text.find(' ', value) - value, token);
        TextFile file(text);
        std::vector<float> values;
        TextWeightsRead read;
        EXPECT_FALSE(readTextWeights(file.path(), values, read)) << token;
        EXPECT_EQ(read.notANumberLine, 3) << token;
        EXPECT_EQ(read.notANumber, token);

        StackChessNet net(TextShape);
        net.setupTopology();
        fillRandomWeights(net.layers, 0x5EED0036, 1000);
        const std::vector<int16_t> before = weightBlockOf(net.layers);
        std::string why;
        EXPECT_FALSE(net.loadTextWeightsFrom(file.path(), &why)) << token;
        EXPECT_EQ(why, "its line 3 holds \"" + std::string(token) + "\", which is not a number");
        EXPECT_EQ(weightBlockOf(net.layers), before) << token;
        EXPECT_EQ(net.loadedFromText, 0) << token;
    }
}

// loadTextWeights looks in the program directory under the net's weightsPath.
TEST(NetTextWeights, LoadsFromTheProgramDirectory) {
    StackChessNet source(TextShape), net(TextShape);
    source.setupTopology();
    net.setupTopology();
    fillRandomWeights(source.layers, 0x5EED0034, 20000);
    const std::string name = "NetTextWeightsTest" + std::to_string(::getpid());
    net.setName(name);
    const fs::path dir = fs::path(programDirectory()) / TrainingNetFolder;
    fs::create_directories(dir);
    TextFile file(textWeightsOf(source.layers), programDirectory() + "/" + net.weightsPath);
    EXPECT_TRUE(net.loadTextWeights());
    EXPECT_EQ(weightBlockOf(net.layers), weightBlockOf(source.layers));
    EXPECT_EQ(net.loaded, 1);
}

}  // namespace
