// Bitbase records: reading block-deduplicated records, refusing damaged ones,
// single-bit tests and loading the nine bitbases from the program directory.
#include <gtest/gtest.h>

#include "eval/bitbase_test_support.h"
#include "eval/bitbases/bitbase.h"

namespace {

// Bit i lives in byte i >> 3 at bit i & 7, counting from the least significant bit; for example,
// bit 13 is bit 5 of byte 1.
bool bitOf(const ByteVector& array, uint64_t i) { return (array[i >> 3] >> (i & 7)) & 1; }

// Mostly repeated blocks, as real bitbases are.
ByteVector blockyBitArray(size_t bytes, uint32_t seed) {
    // Each whole 64-byte block becomes one of four kinds, picked by the generator: left zero, a
    // copy of the one shared pattern, all 0xFF, or zero with one random byte. Trailing bytes short
    // of a block stay zero. The same seed always rebuilds the same array, which the loading tests
    // rely on to know the expected bits.
    ByteVector pattern = randomBytes(64, seed);
    ByteVector array(bytes, 0);
    std::mt19937 rng(seed);
    for (size_t at = 0; at + 64 <= bytes; at += 64) {
        int kind = int(rng() % 4);
        if (kind == 1) std::copy(pattern.begin(), pattern.end(), array.begin() + ptrdiff_t(at));
        if (kind == 2) std::fill(array.begin() + ptrdiff_t(at), array.begin() + ptrdiff_t(at + 64), 0xFF);
        if (kind == 3) array[at + rng() % 64] = uint8_t(rng());
    }
    return array;
}

TEST(BitbaseRecord, ReadsRecordsBackToBack) {
    // The two arrays use different block sizes (64 and 16 bytes), so each record carries its own
    // layout.
    ByteVector first = blockyBitArray(8192, 1);
    ByteVector second = blockyBitArray(4096, 2);
    ByteVector data = serializeBitbaseRecord(first, 64);
    ByteVector secondRecord = serializeBitbaseRecord(second, 16);
    data.insert(data.end(), secondRecord.begin(), secondRecord.end());

    BitBuffer cursor = makeBitBuffer(data.data(), uint32_t(data.size()));
    Bitbase a, b;
    ASSERT_TRUE(readBitbase(a, cursor));
    ASSERT_TRUE(readBitbase(b, cursor));
    // The cursor must stop exactly at the end of the data. This shows each readBitbase call takes
    // exactly one record and leaves the cursor at the start of the next.
    EXPECT_EQ(cursor.byteIndex, data.size());
    // 8192 bytes in 64-byte blocks make 128 blocks. Fewer unique blocks means repeated blocks
    // share storage.
    EXPECT_LT(a.uniqueBlocks, 8192u / 64) << "equal blocks are stored once";
    for (uint64_t i = 0; i < first.size() * 8; i++) ASSERT_EQ(bitbaseBit(a, i), bitOf(first, i)) << i;
    for (uint64_t i = 0; i < second.size() * 8; i++) ASSERT_EQ(bitbaseBit(b, i), bitOf(second, i)) << i;
    // The first index past the array, and any index into a default Bitbase, reads as -1 rather
    // than as a bit.
    EXPECT_EQ(bitbaseBit(a, first.size() * 8), -1);
    EXPECT_EQ(bitbaseBit(Bitbase{}, 0), -1);
}

// Four bytes, least significant first.
ByteVector u32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Builds a record by hand: a header of total bytes, unique blocks and block size, then one
// little-endian 16-bit block number per block, then blockBytes filler bytes of 0x5A.
ByteVector record(uint32_t totalBytes, uint32_t uniqueBlocks, uint32_t blockSize, std::initializer_list<uint16_t> index,
                  size_t blockBytes) {
    ByteVector out;
    for (ByteVector part : {u32(totalBytes), u32(uniqueBlocks), u32(blockSize)}) out.insert(out.end(), part.begin(), part.end());
    for (uint16_t i : index) {
        out.push_back(uint8_t(i));
        out.push_back(uint8_t(i >> 8));
    }
    out.insert(out.end(), blockBytes, 0x5A);
    return out;
}

TEST(BitbaseRecord, RefusesDamagedRecords) {
    struct Case {
        const char* what;
        ByteVector data;
    };
    // Each case breaks one rule. For example, "index cut short" gives a header of 8 bytes in
    // 4-byte blocks, which needs two 16-bit entries, but only one byte follows. The overflow case
    // multiplies 2^31 unique blocks by 2^30-byte blocks.
    const Case cases[] = {
        {"block size 0", record(8, 1, 0, {}, 8)},
        {"block size not a power of two", record(12, 1, 3, {0, 0, 0, 0}, 3)},
        {"block size not dividing the array", record(12, 1, 8, {0}, 8)},
        {"negative block size", record(8, 1, uint32_t(-8), {0}, 8)},
        {"block number beyond the stored blocks", record(8, 1, 4, {0, 1}, 4)},
        {"no stored block for a non-empty array", record(8, 0, 4, {0, 0}, 0)},
        {"blocks cut short", record(8, 2, 4, {0, 1}, 7)},
        {"index cut short", ByteVector{8, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0}},
        {"header cut short", ByteVector{8, 0, 0, 0, 1, 0}},
        {"sizes whose product overflows 32 bits", record(0x80000000u, 0x80000000u, 0x40000000u, {0, 0}, 8)},
    };
    for (const Case& c : cases) {
        ByteVector data = c.data;
        BitBuffer cursor = makeBitBuffer(data.data(), uint32_t(data.size()));
        // The target starts with bit 1 set. A refused read must therefore empty it, not leave its
        // old contents behind.
        Bitbase bitbase = bitbaseWithBits(64, {1});
        EXPECT_FALSE(readBitbase(bitbase, cursor)) << c.what;
        EXPECT_TRUE(bitbase.empty()) << c.what;
        EXPECT_EQ(bitbaseBit(bitbase, 1), -1) << c.what;
    }
    // This record has the same header and index as "blocks cut short", but it supplies all 8 block
    // bytes. Its acceptance shows that the shortage alone caused that refusal.
    ByteVector sound = record(8, 2, 4, {1, 0}, 8);
    BitBuffer cursor = makeBitBuffer(sound.data(), uint32_t(sound.size()));
    Bitbase bitbase;
    EXPECT_TRUE(readBitbase(bitbase, cursor)) << "the same layout undamaged";
}

TEST(BitbaseRecord, TestBitbaseBitAddsTheBonusOrSetsTheValue) {
    Bitbase bitbase = bitbaseWithBits(64, {5});
    struct Case {
        uint64_t index;
        bool setMeansBonus;
        bool answered;
        int score;
    };
    // With bonus 10 and other value -7, an answer either adds 10 to the score (100 becomes 110) or
    // replaces the score with -7. Which one happens depends on whether the bit matches
    // setMeansBonus.
    const Case cases[] = {
        {5, true, true, 110},    // set bit, set means bonus
        {5, false, true, -7},    // set bit, clear means bonus
        {6, false, true, 110},   // clear bit, clear means bonus
        {6, true, true, -7},     // clear bit, set means bonus
        {64, true, false, 100},  // outside the bit array: left alone
        {1ull << 40, false, false, 100},
    };
    for (const Case& c : cases) {
        int score = 100;
        EXPECT_EQ(testBitbaseBit(bitbase, c.index, score, 10, -7, c.setMeansBonus), c.answered) << c.index;
        EXPECT_EQ(score, c.score) << c.index << " " << c.setMeansBonus;
    }
    int score = 100;
    EXPECT_FALSE(testBitbaseBit(Bitbase{}, 0, score, 10, -7, true));
    EXPECT_EQ(score, 100);
}

// Record r holds 1024 + 256r bytes from seed 30 + r, stored in 32-byte blocks. A damaged slot
// instead gets the record whose 12-byte array 8-byte blocks cannot divide.
ByteVector nineRecords(int damagedRecord = -1) {
    ByteVector content;
    for (int r = 0; r < BitbaseCount; r++) {
        ByteVector part = r == damagedRecord ? record(12, 1, 8, {0}, 8)
                                             : serializeBitbaseRecord(blockyBitArray(1024 + 256 * size_t(r), 30 + r), 32);
        content.insert(content.end(), part.begin(), part.end());
    }
    return content;
}

TEST(BitbaseLoading, LoadsTheNineBitbasesFromTheProgramDirectory) {
    BitbasesCleared cleared;
    ScratchDirectory dir;
    ASSERT_TRUE(writeFileBytes(dir.file(BitbaseFileName), buildBitbaseArchive(nineRecords())));
    EXPECT_EQ(loadEndgameBitbases(dir.path()), 9);
    for (int r = 0; r < BitbaseCount; r++) {
        ByteVector expected = blockyBitArray(1024 + 256 * size_t(r), 30 + r);
        EXPECT_EQ(endgameBitbases[r].totalBytes, expected.size());
        // The step of 7 samples the bits across every byte offset without reading all of them.
        for (uint64_t i = 0; i < expected.size() * 8; i += 7) ASSERT_EQ(bitbaseBit(endgameBitbases[r], i), bitOf(expected, i));
    }
}

TEST(BitbaseLoading, MissingOrDamagedFileLoadsNothing) {
    BitbasesCleared cleared;
    ScratchDirectory dir;
    EXPECT_EQ(loadEndgameBitbases(dir.path()), 0);

    ByteVector file = buildBitbaseArchive(nineRecords());
    // Dropping the last byte makes the whole archive refused. Nothing loads, even though the early
    // records are intact.
    file.resize(file.size() - 1);
    ASSERT_TRUE(writeFileBytes(dir.file(BitbaseFileName), file));
    ASSERT_TRUE(writeFileBytes(dir.file("unused"), {}));
    EXPECT_EQ(loadEndgameBitbases(dir.path()), 0);
    for (const Bitbase& bitbase : endgameBitbases) EXPECT_TRUE(bitbase.empty());
}

TEST(BitbaseLoading, StopsAtTheFirstDamagedRecord) {
    BitbasesCleared cleared;
    ScratchDirectory dir;
    ASSERT_TRUE(writeFileBytes(dir.file(BitbaseFileName), buildBitbaseArchive(nineRecords(4))));
    // The fifth record, at index 4, is the damaged one. The four before it stay loaded, and every
    // later one stays empty.
    EXPECT_EQ(loadEndgameBitbases(dir.path()), 4);
    for (int r = 0; r < BitbaseCount; r++) EXPECT_EQ(endgameBitbases[r].empty(), r >= 4) << r;
}

// A file that is there but not read whole is named with its fault; a missing
// file, or one read whole, is not.
TEST(BitbaseLoading, NamesAFileThatIsThereButNotReadWhole) {
    BitbasesCleared cleared;
    ScratchDirectory dir;
    const std::string path = dir.file(BitbaseFileName);
    ByteVector whole = buildBitbaseArchive(nineRecords());
    ByteVector otherEntry;
    appendArchiveEntry(otherEntry, 1, "other", {1, 2, 3});
    struct Case {
        const char* what;
        bool present;
        ByteVector file;
        int loaded;
        std::string problem;
    };
    const Case cases[] = {
        {"missing", false, {}, 0, ""},
        {"whole", true, whole, 9, ""},
        {"empty", true, {}, 0, path + " is empty"},
        {"cut short", true, ByteVector(whole.begin(), whole.end() - 5), 0,
         path + " is damaged: cut short inside entry 1"},
        {"no bitbase entry", true, otherEntry, 0, path + " is damaged: it holds no bitbase entry"},
        {"fifth record damaged", true, buildBitbaseArchive(nineRecords(4)), 4,
         path + " is damaged: bitbase 5 of 9 is cut short or damaged; 4 of 9 bitbases read"},
    };
    for (const Case& c : cases) {
        // Each case starts from no file, so the "missing" case really finds none.
        std::filesystem::remove(path);
        if (c.present) ASSERT_TRUE(writeFileBytes(path, c.file));
        // The problem text is seeded with a value so the check shows it is overwritten, and set to
        // empty when there is nothing to report.
        std::string problem = "left over";
        EXPECT_EQ(loadEndgameBitbases(dir.path(), &problem), c.loaded) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
    }
}

}  // namespace
