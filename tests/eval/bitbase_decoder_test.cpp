// The decoding stages one by one: known inputs, round trips through the
// test encoder, and damaged or oversized input that must be refused.
#include <gtest/gtest.h>

#include "eval/bitbase_test_support.h"
#include "eval/bitbases/bitbase_decoder.h"

namespace {

// Runs runLengthDecode into a buffer of capacity bytes and stores its raw result through length if
// one is given. The output is trimmed to that length, and to empty when the result is -1 or 0.
ByteVector decodeRuns(const ByteVector& input, size_t capacity = 100000, int64_t* length = nullptr) {
    ByteVector out(capacity);
    int64_t n = runLengthDecode(input.data(), input.size(), out.data(), capacity);
    if (length) *length = n;
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

ByteVector repeat(uint8_t value, size_t n) { return ByteVector(n, value); }

ByteVector concat(std::initializer_list<ByteVector> parts) {
    ByteVector out;
    for (const ByteVector& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct RunCase {
    const char* what;
    ByteVector input;
    ByteVector expected;
};

// These cases show the format. After three equal bytes, a count byte adds that many more copies,
// and a count of 255 reads another count. Decoding starts as if a zero came before, so two leading
// zeros already make a run. For example, {5,5,5,255,0} gives 3+255+0 = 258 fives. In
// {7,7,7,0,7,2}, the single 7 after the count completes a run again and takes count 2, giving
// 3+0+1+2 = 6.
TEST(BitbaseRunLength, DecodesKnownInputs) {
    const RunCase cases[] = {
        {"three equal bytes take a count", {7, 7, 7, 3}, repeat(7, 6)},
        {"two leading zeros already form a run", {0, 0, 2}, repeat(0, 4)},
        {"a count of 255 reads one more count", {5, 5, 5, 255, 0}, repeat(5, 258)},
        {"empty input", {}, {}},
        {"a leading 1 then zeros is no run", {1, 0, 0}, {1, 0, 0}},
        {"an equal byte right after a run takes a count again", {7, 7, 7, 0, 7, 2}, repeat(7, 6)},
        {"a run at the end of the input has no count", {9, 9, 9}, repeat(9, 3)},
        {"a count of 255 at the end of the input", {3, 3, 3, 255}, repeat(3, 258)},
        {"runs of different bytes", {4, 4, 4, 1, 6, 6, 6, 0, 8}, concat({repeat(4, 4), repeat(6, 3), {8}})},
    };
    for (const RunCase& c : cases) EXPECT_EQ(decodeRuns(c.input), c.expected) << c.what;
}

// Output that would pass capacity is refused outright: 6 sevens fit in 6 bytes but not in 5, 258
// fives do not fit in 257, and 3 literal bytes do not fit in 2.
TEST(BitbaseRunLength, RefusesOutputBeyondCapacity) {
    int64_t n = 0;
    decodeRuns({7, 7, 7, 3}, 6, &n);
    EXPECT_EQ(n, 6);
    decodeRuns({7, 7, 7, 3}, 5, &n);
    EXPECT_EQ(n, -1);
    decodeRuns({5, 5, 5, 255, 0}, 257, &n);
    EXPECT_EQ(n, -1);
    decodeRuns({1, 2, 3}, 2, &n);
    EXPECT_EQ(n, -1);
}

TEST(BitbaseRunLength, RoundTripsThroughTheEncoder) {
    // The lengths sit on the count boundaries: 3 equal bytes take count 0, 255+3 takes 255 then 0,
    // and 2*255+3 takes 255, 255, 0.
    const ByteVector inputs[] = {
        {},
        {0},
        {0, 0},
        repeat(0, 3),
        repeat(1, 255 + 3),
        repeat(1, 2 * 255 + 3),
        repeat(200, 256 + 3),
        concat({repeat(7, 300), {7}, repeat(8, 2), repeat(7, 3)}),
        runnyBytes(50000, 11),
        randomBytes(20000, 12, 3),
        randomBytes(20000, 13),
    };
    for (const ByteVector& input : inputs) {
        ByteVector encoded = encodeRunLength(input);
        // One byte of slack means the decoded length must come from the data, not from filling the
        // buffer.
        EXPECT_EQ(decodeRuns(encoded, input.size() + 1), input) << "size " << input.size();
    }
}

TEST(BitbaseMoveToFront, DecodesAndRoundTrips) {
    // The table starts as 0,1,2,…. Index 1 gives 1, which moves to the front (1,0,2,…). Index 1
    // then gives 0, which moves back to the front. Index 0 gives 0 again, and index 2 gives 2.
    ByteVector known = {1, 1, 0, 2};
    moveToFrontDecode(known.data(), known.size());
    EXPECT_EQ(known, (ByteVector{1, 0, 0, 2}));

    for (const ByteVector& input : {randomBytes(5000, 21), runnyBytes(5000, 22), ByteVector{255, 255, 0}}) {
        ByteVector data = encodeMoveToFront(input);
        moveToFrontDecode(data.data(), data.size());
        EXPECT_EQ(data, input);
    }
}

// Same trimming as decodeRuns, for arithmeticDecode.
ByteVector decodeArithmetic(const ByteVector& stream, size_t capacity, int64_t* length = nullptr) {
    ByteVector out(capacity);
    int64_t n = arithmeticDecode(stream.data(), stream.size(), out.data(), capacity);
    if (length) *length = n;
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

// Two symbols before the end symbol always decode to just the first one, whatever their values.
TEST(BitbaseArithmetic, TheByteBeforeTheEndSymbolIsDropped) {
    const std::pair<uint8_t, uint8_t> pairs[] = {{0, 0}, {65, 66}, {255, 0}, {7, 7}, {0, 255}};
    for (auto [x, y] : pairs) {
        int64_t n = 0;
        ByteVector out = decodeArithmetic(encodeArithmeticSymbols({x, y}), 16, &n);
        EXPECT_EQ(n, 1) << int(x) << " " << int(y);
        EXPECT_EQ(out, ByteVector{x});
    }
}

TEST(BitbaseArithmetic, RoundTripsSmallAndSkewedAndLongInputs) {
    // 40000 bytes pass the model's frequency limit of 16383 twice.
    const ByteVector inputs[] = {
        {},
        {42},
        randomBytes(1000, 31),
        randomBytes(40000, 32),
        randomBytes(40000, 33, 4),
        repeat(0, 40000),
        runnyBytes(40000, 34),
    };
    for (const ByteVector& input : inputs) {
        ByteVector stream = encodeArithmetic(input);
        int64_t n = 0;
        EXPECT_EQ(decodeArithmetic(stream, input.size(), &n), input) << "size " << input.size();
        EXPECT_EQ(n, int64_t(input.size()));
    }
}

// 100 encoded bytes do not fit in 99 and are refused, not truncated.
TEST(BitbaseArithmetic, RefusesOutputBeyondCapacityAndAnEmptyStream) {
    ByteVector input = randomBytes(100, 41);
    int64_t n = 0;
    decodeArithmetic(encodeArithmetic(input), 99, &n);
    EXPECT_EQ(n, -1);
    // The end symbol straight away: not even the dropped byte is there.
    decodeArithmetic(encodeArithmeticSymbols({}), 16, &n);
    EXPECT_EQ(n, -1);
}

// Random streams of 1 to 64 bytes may decode to anything, but the result must stay within -1 and
// the 300-byte capacity.
TEST(BitbaseArithmetic, GarbageStaysInsideTheOutput) {
    for (uint32_t seed = 0; seed < 200; seed++) {
        ByteVector garbage = randomBytes(1 + seed % 64, 1000 + seed);
        int64_t n = 0;
        decodeArithmetic(garbage, 300, &n);
        EXPECT_GE(n, -1);
        EXPECT_LE(n, 300);
    }
}

// Gives inverseBwt an output of capacity bytes and a link table of links entries. The 100001
// default links is one more than the output, since a block of L bytes carries L+1 bytes in its
// last column.
int64_t decodeBlock(const ByteVector& block, ByteVector& out, size_t capacity = 100000, size_t links = 100001) {
    out.assign(capacity, 0);
    std::vector<uint32_t> table(links);
    int64_t n = inverseBwt(block.data(), block.size(), out.data(), capacity, table.data(), links);
    out.resize(n > 0 ? size_t(n) : 0);
    return n;
}

TEST(BitbaseInverseBwt, DecodesKnownBlocks) {
    ByteVector out;
    // L = 0: nothing, whatever follows.
    EXPECT_EQ(decodeBlock({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, out), 0);
    // "ab": rotations ab$, b$a, $ab; last column $ a b; start at the rotation b$a.
    EXPECT_EQ(decodeBlock({0, 0, 0, 2, 0, 'a', 'b', 0, 0, 0, 1, 0, 0, 0, 0}, out), 2);
    // The block holds L = 2, the last column 0,'a','b', start index 1 and end-of-block position 0.
    EXPECT_EQ(out, (ByteVector{'a', 'b'}));
    // Trailing bytes after the block are ignored.
    EXPECT_EQ(decodeBlock({0, 0, 0, 1, 0, 'x', 0, 0, 0, 1, 0, 0, 0, 0, 9, 9}, out), 1);
    EXPECT_EQ(out, ByteVector{'x'});
}

TEST(BitbaseInverseBwt, RoundTripsThroughTheEncoder) {
    const ByteVector inputs[] = {
        {}, {5}, {1, 1}, ByteVector(1000, 0), randomBytes(30000, 51), randomBytes(30000, 52, 2), runnyBytes(30000, 53),
    };
    for (const ByteVector& input : inputs) {
        ByteVector out;
        EXPECT_EQ(decodeBlock(encodeBwtBlock(input), out), int64_t(input.size()));
        EXPECT_EQ(out, input) << "size " << input.size();
    }
}

TEST(BitbaseInverseBwt, RefusesDamagedBlocks) {
    ByteVector good = encodeBwtBlock(randomBytes(100, 61));
    // 113 bytes = 4 for L + 101 for the last column (L+1) + 4 for the start index + 4 for the
    // end-of-block position.
    ASSERT_EQ(good.size(), 113u);
    auto withBigEndian = [&](size_t at, uint32_t value) {
        ByteVector block = good;
        for (int i = 0; i < 4; i++) block[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
        return block;
    };
    struct Case {
        const char* what;
        ByteVector block;
        size_t capacity;
        size_t links;
    };
    // 12 bytes is one short of the smallest block (L = 0 takes 13). Setting L to 101 asks for 114
    // bytes, and the start index and end-of-block position at offsets 105 and 109 are valid only
    // up to L.
    const Case cases[] = {
        {"shorter than the fixed fields", ByteVector(good.begin(), good.begin() + 12), 1000, 1001},
        {"cut inside the text", ByteVector(good.begin(), good.end() - 1), 1000, 1001},
        {"L beyond the input", withBigEndian(0, 101), 1000, 1001},
        {"L of 0xFFFFFFFF", withBigEndian(0, 0xFFFFFFFFu), 1000, 1001},
        {"start index beyond L", withBigEndian(105, 101), 1000, 1001},
        {"start index far beyond L", withBigEndian(105, 0x80000000u), 1000, 1001},
        {"end-of-block position beyond L", withBigEndian(109, 101), 1000, 1001},
        {"output larger than its buffer", good, 99, 1001},
        {"links larger than their table", good, 1000, 100},
    };
    for (const Case& c : cases) {
        ByteVector out;
        EXPECT_EQ(decodeBlock(c.block, out, c.capacity, c.links), -1) << c.what;
    }
    ByteVector out;
    // 100 output bytes and 101 links, that is L and L+1, are exactly enough.
    EXPECT_EQ(decodeBlock(good, out, 100, 101), 100) << "exact capacities suffice";
}

}  // namespace
