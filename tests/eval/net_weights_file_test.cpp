// The weights file: bit packing, bit widths, the round trip of all fourteen
// nets, damaged records and the safe save.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "eval/nets/bit_buffer.h"
#include "eval/nets/weights_file.h"
#include "platform/file_write.h"
#include "tests/eval/net_test_helpers.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector instead of
// an error.
std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Truncates first, so a shorter damaged copy fully replaces a longer earlier one written to the
// same path.
void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Each instance makes its own directory under the system temp directory, named by process id and a
// counter. The directory is removed with all its contents when the instance is destroyed.
class TempDir {
public:
    TempDir() : path_(fs::temp_directory_path() / ("velkin_nets_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++))) {
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        std::error_code e;
        fs::remove_all(path_, e);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
    // Shared by every TempDir in the process, so two directories made in one run never get the
    // same name.
    static inline int counter_ = 0;
};

// One net per registry shape, in registry order, each with setupTopology run before use. The nets
// are held by unique_ptr so the raw pointers handed out by pointersOf stay valid while the vector
// grows.
std::vector<std::unique_ptr<StackNet>> makeRegistryNets() {
    std::vector<std::unique_ptr<StackNet>> nets;
    for (const auto& shape : registryShapes()) {
        nets.push_back(std::make_unique<StackNet>(shape));
        nets.back()->setupTopology();
    }
    return nets;
}

// Non-owning pointers in the same order as the nets. The tests pair record i, and results[i], with
// nets[i] by position.
std::vector<NeuralNetBase*> pointersOf(const std::vector<std::unique_ptr<StackNet>>& nets) {
    std::vector<NeuralNetBase*> out;
    for (const auto& n : nets) out.push_back(n.get());
    return out;
}

TEST(NetWeightsFile, BitPackingGoldenExample) {
    // Starting from all-ones bytes shows that the writer clears each byte it starts instead of
    // ORing into old contents.
    uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // a dirty buffer: started bytes are cleared
    BitBuffer buffer = makeBitBuffer(bytes, 4);
    ASSERT_TRUE(writeBits(buffer, 22, 5));
    ASSERT_TRUE(writeBits(buffer, 13, 5));
    EXPECT_EQ(bytes[0], 0x76);
    EXPECT_EQ(bytes[1], 0x01);
    // Ten bits span two bytes, so the partly filled second byte counts as used.
    EXPECT_EQ(bytesUsed(buffer), 2u);
    rewindBitBuffer(buffer);
    EXPECT_EQ(readBits(buffer, 5), 22u);
    EXPECT_EQ(readBits(buffer, 5), 13u);
}

TEST(NetWeightsFile, BitBufferBoundaries) {
    uint8_t bytes[7] = {};
    BitBuffer buffer = makeBitBuffer(bytes, 7);
    ASSERT_TRUE(writeBits(buffer, 5, 3));
    // After the 3-bit write, the word is expected to start at byte 1 and fill bytes 1 to 4. The 9
    // bits then take bits 40 to 48, leaving 7 of the 56 bits free.
    ASSERT_TRUE(writeU32(buffer, 0x12345678));  // starts at the next byte, little-endian
    EXPECT_EQ(bytes[1], 0x78);
    EXPECT_EQ(bytes[4], 0x12);
    EXPECT_TRUE(writeBits(buffer, 0x1FF, 9));
    EXPECT_FALSE(writeBits(buffer, 0, 8)) << "7 bits left";
    EXPECT_EQ(bytesUsed(buffer), 7u);
    rewindBitBuffer(buffer);
    EXPECT_EQ(readBits(buffer, 3), 5u);
    EXPECT_EQ(readU32(buffer), 0x12345678u);
    EXPECT_EQ(readBits(buffer, 9), 0x1FFu);
    // Past the end every bit reads as zero and nothing outside the array is touched.
    EXPECT_EQ(readBits(buffer, 16), 0u);
    EXPECT_EQ(readU32(buffer), 0u);
    EXPECT_EQ(bitsRemaining(buffer), 0u);
}

// A 3 x 5 layer holds 15 weights plus 5 biases, which is the 20 in the first header word. The
// width is the magnitude bits plus one: 127 needs 8 bits and 128 needs 9.
TEST(NetWeightsFile, BitsPerWeightFollowLargestValue) {
    struct Case {
        int16_t largest;
        uint32_t bits;
    } cases[] = {{0, 1}, {1, 2}, {127, 8}, {-127, 8}, {128, 9}, {-128, 9}, {16383, 15}, {16384, 16}, {32767, 16}, {-32768, 16}};
    for (const Case& c : cases) {
        LayerStack stack;
        ASSERT_TRUE(buildTestStack(stack, {{3, 5, false, true}}));
        NetLayer& layer = stack.layers[0];
        layer.weights[layer.weightOffset + 7] = c.largest;
        EXPECT_EQ(packedLayerBits(layer), c.bits) << c.largest;
        std::vector<uint8_t> bytes(200);
        BitBuffer buffer = makeBitBuffer(bytes.data(), 200);
        ASSERT_TRUE(writePackedLayer(layer, buffer));
        rewindBitBuffer(buffer);
        EXPECT_EQ(readU32(buffer), 20u);
        EXPECT_EQ(readU32(buffer), c.bits);
        // Values are stored with an offset of 2^(bits-1) added, so that they are never negative.
        // With 8 bits, -127..127 become 1..255. A zero layer stores 0 + 1 = 1 in one bit, so the
        // first value byte is all ones.
        EXPECT_EQ(readU32(buffer), 1u << (c.bits - 1));
        if (c.largest == 0) {
            EXPECT_EQ(bytes[12], 0xFF) << "a zero layer stores every value as 1 in 1 bit";
        }
        // After the rewind this follows the read position, so 12 means exactly the three header
        // words were read.
        EXPECT_EQ(bytesUsed(buffer), 12u);
    }
}

TEST(NetWeightsFile, AllNetsRoundTripThroughTheFile) {
    TempDir dir;
    auto written = makeRegistryNets();
    TestRandom random(0x5EED0010);
    for (size_t i = 0; i < written.size(); i++) {
        // Mixed widths: small weights in most layers, the full int16 range in some nets.
        int limit = i % 3 == 0 ? 32767 : i % 3 == 1 ? 127 : 1000;
        // Limits of 32767, 127 and 1000 give 16-bit, 8-bit and 11-bit layers, covering several
        // widths in one file.
        fillRandomWeights(written[i]->layers, random.next(), limit, i % 3 == 0 ? 50 : 0);
    }
    const std::string path = dir.file(WeightsFileName);
    ASSERT_TRUE(saveWeightsFile(path, pointersOf(written)));
    // A successful save must leave no temporary file next to the target.
    EXPECT_FALSE(fs::exists(platform::temporaryFileName(path)));

    auto read = makeRegistryNets();
    std::vector<bool> results;
    // The return value is the number of nets read, 14 here, one per registry shape.
    EXPECT_EQ(readWeightsFile(path, pointersOf(read), &results), 14);
    for (size_t i = 0; i < read.size(); i++) {
        EXPECT_TRUE(results[i]) << i;
        EXPECT_EQ(weightBlockOf(read[i]->layers), weightBlockOf(written[i]->layers)) << "net " << i;
        EXPECT_EQ(biasesOf(read[i]->layers), biasesOf(written[i]->layers)) << "net " << i;
    }
}

// Byte count of a blob with the given layers' value counts and bit widths.
uint32_t expectedBlobBytes(const LayerStack& stack) {
    // The 8 bytes are the layer count and input count that follow the record's own byte count.
    // Each layer then adds a 12-byte header plus its values rounded up to whole bytes.
    uint32_t bytes = 8;
    for (uint32_t k = 0; k < stack.layerCount; k++)
        bytes += 12 + (stack.layers[k].blockSize() * packedLayerBits(stack.layers[k]) + 7) / 8;
    return bytes;
}

TEST(NetWeightsFile, ByteCountIncludesThePartlyFilledLastByte) {
    TempDir dir;
    // symNetShape(193, 256) makes four layers, and the last one holds 17 values.
    StackNet net(symNetShape(193, 256));  // last layer: 17 values
    net.setupTopology();
    fillRandomWeights(net.layers, 0x5EED0011, 100);  // 8 bits a value; then 17 x 5 bits for the last layer
    NetLayer& last = net.layers.layers[3];
    for (uint32_t i = 0; i < 17; i++) last.weights[last.weightOffset + i] = int16_t(i % 2 ? 15 : -15);
    // Seventeen values of plus or minus 15 need 5 bits (offset 16), so 85 bits round up to 11
    // bytes.
    ASSERT_EQ(packedLayerBits(last), 5u);
    const std::string path = dir.file("one.nwt");
    ASSERT_TRUE(saveWeightsFile(path, {&net}));
    std::vector<uint8_t> bytes = readFileBytes(path);
    ASSERT_GE(bytes.size(), 4u);
    // The byte count is little-endian and excludes its own four bytes. Casting the top byte to
    // uint32_t keeps the shift by 24 out of signed int.
    uint32_t count = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
    EXPECT_EQ(count, expectedBlobBytes(net.layers));  // 85 bits -> 11 bytes
    EXPECT_EQ(bytes.size(), 4u + count);
}

// Offsets inside the record of a StackNet with the shape below.
const std::vector<TestLayerShape> SmallShape = {{20, 16, false, true}, {16, 1, true, false}};

// Each entry edits a copy of a good single-net record.
struct Damage {
    const char* what;
    void (*apply)(std::vector<uint8_t>& bytes, size_t secondLayer);  // secondLayer: its header's offset
};

// Writes v little-endian at the given offset. The vector must already hold at least at + 4 bytes.
void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) bytes[at + i] = uint8_t(v >> (8 * i));
}

// Record layout: count (0), layerCount (4), inputCount (8), layer 0 header at 12:
// weightCount (12), bits (16), offset (20), values from 24.
const Damage Damages[] = {
    {"truncated inside the values", [](std::vector<uint8_t>& b, size_t) { b.resize(b.size() - 10); }},
    {"truncated inside the count", [](std::vector<uint8_t>& b, size_t) { b.resize(2); }},
    {"empty file", [](std::vector<uint8_t>& b, size_t) { b.clear(); }},
    {"bit width 0", [](std::vector<uint8_t>& b, size_t) { putU32(b, 16, 0); }},
    {"bit width 17", [](std::vector<uint8_t>& b, size_t) { putU32(b, 16, 17); }},
    {"bit width huge", [](std::vector<uint8_t>& b, size_t) { putU32(b, 16, 0xFFFFFFFF); }},
    {"byte count above the limit", [](std::vector<uint8_t>& b, size_t) { putU32(b, 0, 3000001); }},
    {"byte count beyond the file", [](std::vector<uint8_t>& b, size_t) { putU32(b, 0, 2999999); }},
    {"byte count too small for the values", [](std::vector<uint8_t>& b, size_t) {
         // 30 bytes fits inside the 34-byte file but is too few for the values the headers
         // describe.
         putU32(b, 0, 30);
         b.resize(34);
     }},
    {"wrong layer count", [](std::vector<uint8_t>& b, size_t) { putU32(b, 4, 3); }},
    {"wrong input count", [](std::vector<uint8_t>& b, size_t) { putU32(b, 8, 21); }},
    {"wrong weight count", [](std::vector<uint8_t>& b, size_t) { putU32(b, 12, 21 * 16 + 1); }},
    {"second layer bit width 40", [](std::vector<uint8_t>& b, size_t second) { putU32(b, second + 4, 40); }},
    {"second layer weight count", [](std::vector<uint8_t>& b, size_t second) { putU32(b, second, 16); }},
    {"second layer cut short", [](std::vector<uint8_t>& b, size_t second) {
         // The count ends the record right after the second layer's header, so the file is
         // consistent in length but holds no values for that layer.
         putU32(b, 0, uint32_t(second + 12 - 4));
         b.resize(second + 12);
     }},
};

TEST(NetWeightsFile, DamagedRecordsAreRefusedWithoutChangingTheNet) {
    TempDir dir;
    StackNet source(SmallShape);
    source.setupTopology();
    fillRandomWeights(source.layers, 0x5EED0012, 500);
    const std::string good = dir.file("good.nwt");
    ASSERT_TRUE(saveWeightsFile(good, {&source}));
    const std::vector<uint8_t> original = readFileBytes(good);
    // Second layer offset = 4 (count) + 8 (layer and input counts) + 12 (first layer header) + the
    // first layer's packed value bytes.
    const size_t secondLayer = 4 + 8 + 12 + (source.layers.layers[0].blockSize() * packedLayerBits(source.layers.layers[0]) + 7) / 8;
    // A 16 x 1 layer has 16 weights and 1 bias, which is 17 values. This fits in the low byte of
    // the little-endian word.
    ASSERT_EQ(original[secondLayer], 17) << "the second layer's weight count";

    for (const Damage& d : Damages) {
        std::vector<uint8_t> bytes = original;
        d.apply(bytes, secondLayer);
        const std::string path = dir.file("damaged.nwt");
        writeFileBytes(path, bytes);
        StackNet target(SmallShape);
        target.setupTopology();
        // Using a seed different from the source means any partial load would show up as a changed
        // weight block.
        fillRandomWeights(target.layers, 0x5EED0013, 500);
        const std::vector<int16_t> before = weightBlockOf(target.layers);
        const std::vector<int32_t> beforeBias = biasesOf(target.layers);
        // Zero nets read, and the weights and biases must be exactly what they were before the
        // call.
        EXPECT_EQ(readWeightsFile(path, {&target}), 0) << d.what;
        EXPECT_EQ(weightBlockOf(target.layers), before) << d.what;
        EXPECT_EQ(biasesOf(target.layers), beforeBias) << d.what;
    }
}

TEST(NetWeightsFile, OversizedCountLeavesTheStreamBehindIt) {
    TempDir dir;
    const std::string path = dir.file("oversized.nwt");
    std::vector<uint8_t> bytes(16, 0);
    // A count above the limit must be refused before any value bytes are read.
    putU32(bytes, 0, 3000001);
    writeFileBytes(path, bytes);
    StackNet net(SmallShape);
    net.setupTopology();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(net.serializeRecord(file, SerializeRead));
    // Only the 4-byte count has been consumed, so the stream stands just behind it.
    EXPECT_EQ(std::ftell(file), 4);
    std::fclose(file);
}

TEST(NetWeightsFile, MissingFileAndShortFile) {
    TempDir dir;
    auto nets = makeRegistryNets();
    // A missing file gives -1, which sets it apart from a file that exists but yields no nets.
    EXPECT_EQ(readWeightsFile(dir.file("absent.nwt"), pointersOf(nets)), -1);
    // Only the first net's record: the other thirteen fail.
    const std::string path = dir.file("short.nwt");
    ASSERT_TRUE(saveWeightsFile(path, {nets[0].get()}));
    std::vector<bool> results;
    EXPECT_EQ(readWeightsFile(path, pointersOf(nets), &results), 1);
    EXPECT_TRUE(results[0]);
    for (size_t i = 1; i < results.size(); i++) EXPECT_FALSE(results[i]) << i;
}

// A file that is there but not read whole is named with its first fault; a
// missing file, or one read whole, is not.
TEST(NetWeightsFile, NamesAFileThatIsThereButNotReadWhole) {
    TempDir dir;
    std::vector<std::unique_ptr<StackNet>> nets;
    for (const char* name : {"First", "Second", "Third"}) {
        nets.push_back(std::make_unique<StackNet>(SmallShape));
        nets.back()->setupTopology();
        nets.back()->name = name;
        // The same shape and seed for all three nets make their records equal in size, so
        // whole.size() / 3 is one record's length.
        fillRandomWeights(nets.back()->layers, 0x5EED0015, 500);
    }
    const std::string path = dir.file(WeightsFileName);
    ASSERT_TRUE(saveWeightsFile(path, pointersOf(nets)));
    const std::vector<uint8_t> whole = readFileBytes(path);
    const size_t record = whole.size() / 3;
    struct Case {
        const char* what;
        bool directory;
        std::vector<uint8_t> bytes;
        int read;
        std::string problem;
    };
    auto damaged = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = whole;
        putU32(bytes, at, value);
        return bytes;
    };
    const Case cases[] = {
        {"whole", false, whole, 3, ""},
        {"five bytes cut", false, std::vector<uint8_t>(whole.begin(), whole.end() - 5), 2,
         path + " is damaged: cut short after 2 of 3 nets"},
        {"cut after the first record", false, std::vector<uint8_t>(whole.begin(), whole.begin() + record), 1,
         path + " is damaged: cut short after 1 of 3 nets"},
        {"empty", false, {}, 0, path + " is empty"},
        {"a directory", true, {}, 0, path + " is a directory"},
        {"second record's layer count", false, damaged(record + 4, 7), 2,
         path + " is damaged: record 2 of 3 (Second) does not fit its net; 2 of 3 nets read"},
        {"first byte count above the limit", false, damaged(0, MaxRecordBytes + 1), 0,
         path + " is damaged: record 1 of 3 (First) does not fit its net; 0 of 3 nets read"},
    };
    for (const Case& c : cases) {
        // A previous case may have left a directory at this path, so it is removed before each
        // case.
        fs::remove_all(path);
        if (c.directory)
            fs::create_directory(path);
        else
            writeFileBytes(path, c.bytes);
        std::vector<std::unique_ptr<StackNet>> read;
        for (int i = 0; i < 3; i++) {
            read.push_back(std::make_unique<StackNet>(SmallShape));
            read.back()->setupTopology();
            // The names are copied because the problem message names the net whose record does not
            // fit.
            read.back()->name = nets[size_t(i)]->name;
        }
        // The sentinel proves that readWeightsFile overwrites the problem text, with an empty
        // string when nothing is wrong.
        std::string problem = "left over";
        EXPECT_EQ(readWeightsFile(path, pointersOf(read), nullptr, &problem), c.read) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
    }
    fs::remove_all(path);
    std::string problem;
    EXPECT_EQ(readWeightsFile(path, pointersOf(nets), nullptr, &problem), -1);
    // A missing file is reported only by the -1, not by a problem message.
    EXPECT_EQ(problem, "") << "a missing file";
}

TEST(NetWeightsFile, FailedSaveKeepsTheOldFile) {
    TempDir dir;
    StackNet small(SmallShape);
    small.setupTopology();
    fillRandomWeights(small.layers, 0x5EED0014, 500);
    const std::string path = dir.file(WeightsFileName);
    ASSERT_TRUE(saveWeightsFile(path, {&small}));
    const std::vector<uint8_t> original = readFileBytes(path);

    // 2400 x 640 values at 16 bits need more than the 3,000,000-byte record buffer.
    StackNet huge({{2400, 640, false, true}});
    huge.setupTopology();
    huge.layers.weights[0] = 32767;
    // The small net's record fits, but the save as a whole must fail, leaving the old file byte
    // for byte and removing its temporary file.
    EXPECT_FALSE(saveWeightsFile(path, {&small, &huge}));
    EXPECT_EQ(readFileBytes(path), original);
    EXPECT_FALSE(fs::exists(platform::temporaryFileName(path)));

    // A target in a directory that does not exist must be reported as a failed save.
    EXPECT_FALSE(saveWeightsFile(dir.file("no/such/dir/NeuralNets.nwt"), {&small}));
}

TEST(NetWeightsFile, WriteErrorIsReported) {
    // On /dev/full every write fails for lack of space.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full";
    // Unbuffered output makes the failure surface inside serializeRecord's own writes rather than
    // later at fclose.
    std::setvbuf(full, nullptr, _IONBF, 0);
    StackNet net(SmallShape);
    net.setupTopology();
    EXPECT_FALSE(net.serializeRecord(full, SerializeWrite));
    std::fclose(full);
}

TEST(NetWeightsFile, BlobRoundTripThroughScratchBuffer) {
    auto nets = makeRegistryNets();
    // One 7,000,000-byte scratch buffer, pre-filled with 0xAB, is shared by all the nets in turn.
    std::vector<uint8_t> scratch(7000000, 0xAB);
    BitBuffer buffer = makeBitBuffer(scratch.data(), uint32_t(scratch.size()));
    for (size_t i = 0; i < nets.size(); i++) {
        fillRandomWeights(nets[i]->layers, 0x5EED0020 + i, 32767, 10);
        const std::vector<int16_t> before = weightBlockOf(nets[i]->layers);
        ASSERT_TRUE(nets[i]->serializeBlob(buffer, SerializeWrite));
        // Refilling with a different seed between the write and the read means a read that changes
        // nothing would fail the comparison.
        fillRandomWeights(nets[i]->layers, 0x5EED0040 + i, 32767);
        ASSERT_TRUE(nets[i]->serializeBlob(buffer, SerializeRead));
        EXPECT_EQ(weightBlockOf(nets[i]->layers), before) << i;
    }
}

}  // namespace
