// The bitbase container read from files: round trips of the five stages,
// entry names and skipping, and damaged containers refused without reading
// outside any buffer.
#include <gtest/gtest.h>

#include <fstream>

#include "eval/bitbase_test_support.h"
#include "eval/bitbases/bitbase_archive.h"

namespace {

// Compresses content with compressEntry and records a test failure if that gives nothing,
// returning an empty vector so the calling test can still run to its end.
ByteVector packed(const ByteVector& content) {
    std::optional<ByteVector> p = compressEntry(content);
    EXPECT_TRUE(p.has_value());
    return p.value_or(ByteVector{});
}

// Builds a container that holds just one entry of the given kind, name and packed bytes; the bytes
// are stored as given, so callers can pass undecodable garbage or an empty entry on purpose.
ByteVector entry(int kind, const std::string& name, const ByteVector& bytes) {
    ByteVector file;
    appendArchiveEntry(file, kind, name, bytes);
    return file;
}

// Entries laid end to end in a byte vector form a container with several entries, so this
// concatenation is how the tests build multi-entry files.
ByteVector join(std::initializer_list<ByteVector> parts) {
    ByteVector out;
    for (const ByteVector& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Covers empty content, a single byte, incompressible random bytes, long runs and 700000 zero
// bytes, so each stage sees both its best and its worst inputs.
TEST(BitbaseArchive, RoundTripsContentOfEveryKind) {
    ScratchDirectory dir;
    const ByteVector contents[] = {
        {},
        {1},
        randomBytes(10000, 1),
        runnyBytes(300000, 2),
        ByteVector(700000, 0),
        randomBytes(60000, 3, 3),
    };
    for (const ByteVector& content : contents) {
        ByteVector decoded;
        // The loader returns the decoded length, or -1 on refusal, so the expected size is
        // compared as int64_t.
        EXPECT_EQ(loadArchiveBytes(dir, buildBitbaseArchive(content), decoded), int64_t(content.size()));
        EXPECT_EQ(decoded, content) << "size " << content.size();
    }
}

TEST(BitbaseArchive, AppendsEntriesOfTheSameNameInOrder) {
    ScratchDirectory dir;
    ByteVector content = runnyBytes(20000, 4);
    // The 20000 decoded bytes must equal the content in their original order, which holds only if
    // the entries the builder writes are appended in file order.
    ByteVector file = buildBitbaseArchive(content, 3000);
    ByteVector decoded;
    EXPECT_EQ(loadArchiveBytes(dir, file, decoded), int64_t(content.size()));
    EXPECT_EQ(decoded, content);

    // Content beyond what one entry's working buffers hold is split by the encoder.
    ByteVector large = randomBytes(1350000, 5);
    // Random bytes barely compress, so 1350000 of them pack to more than ArchiveMaxPackedSize; the
    // size check confirms the file really needs more than one entry.
    file = buildBitbaseArchive(large, large.size());
    EXPECT_GT(file.size(), size_t(ArchiveMaxPackedSize));
    EXPECT_EQ(loadArchiveBytes(dir, file, decoded), int64_t(large.size()));
    // EXPECT_TRUE on the comparison keeps googletest from printing two vectors of 1.35 MB on a
    // failure.
    EXPECT_TRUE(decoded == large);
}

TEST(BitbaseArchive, DecodesOnlyEntriesNamedLikeTheFile) {
    ScratchDirectory dir;
    ByteVector a = randomBytes(500, 6);
    ByteVector b = runnyBytes(800, 7);
    ByteVector garbage = randomBytes(300, 8);
    // The bytes after the zero ("xy") are stored in the name but must be ignored, so this name
    // still matches.
    ByteVector nameWithZero = {'E', 'n', 'd', 'g', 'a', 'm', 'e', 'B', 'i', 't', 'b', 'a', 's', 'e', 's', '.', 'e', 'g', 'b', 0, 'x', 'y'};
    struct Case {
        const char* what;
        ByteVector file;
        ByteVector expected;
    };
    // Each row with an expected value of {} finds no matching entry, so the loader returns 0
    // rather than -1. The 512-byte name is the longest header length allowed (513 is refused
    // below): the file is read, but the name does not match.
    const Case cases[] = {
        {"upper case name", entry(1, "ENDGAMEBITBASES.EGB", packed(a)), a},
        {"mixed case name", entry(4, "endgameBITBASES.egb", packed(a)), a},
        {"a stored zero ends the name", entry(2, std::string(nameWithZero.begin(), nameWithZero.end()), packed(a)), a},
        {"other entries are skipped undecoded",
         join({entry(3, "Readme.txt", garbage), entry(1, BitbaseFileName, packed(a)), entry(2, "x", garbage)}), a},
        {"an empty entry of that name is skipped",
         join({entry(1, BitbaseFileName, {}), entry(1, BitbaseFileName, packed(b))}), b},
        {"two matching entries are appended", join({entry(1, BitbaseFileName, packed(a)), entry(1, BitbaseFileName, packed(b))}),
         join({a, b})},
        {"a longer name does not match", entry(1, "EndgameBitbases.egbx", packed(a)), {}},
        {"a shorter name does not match", entry(1, "EndgameBitbases.eg", packed(a)), {}},
        {"an empty name does not match", entry(1, "", packed(a)), {}},
        {"the longest name is accepted", entry(1, std::string(512, 'n'), packed(a)), {}},
    };
    for (const Case& c : cases) {
        ByteVector decoded;
        EXPECT_EQ(loadArchiveBytes(dir, c.file, decoded), int64_t(c.expected.size())) << c.what;
        EXPECT_EQ(decoded, c.expected) << c.what;
    }
}

// A missing file and an existing but empty file both give -1.
TEST(BitbaseArchive, MissingOrEmptyFileIsAnError) {
    ScratchDirectory dir;
    ByteVector buffer(100);
    EXPECT_EQ(loadBitbaseArchive(dir.file("absent.egb"), buffer.data(), buffer.size()), -1);
    ByteVector decoded;
    EXPECT_EQ(loadArchiveBytes(dir, {}, decoded), -1);
}

// Writes one header field (little-endian) of the entry that starts at offset.
ByteVector withField(ByteVector file, size_t offset, size_t field, int64_t value, int bytes) {
    // Stores the low bytes of value least significant first. A negative value is cast to uint64_t
    // first, so -1 fills the field with 0xFF bytes and INT32_MIN gives 00 00 00 80.
    for (int i = 0; i < bytes; i++) file[offset + field + size_t(i)] = uint8_t(uint64_t(value) >> (8 * i));
    return file;
}

// Kind, name length and packed size are each set out of range in the matching first header and,
// separately, in the header of the skipped second entry; both must be refused, so a skipped
// entry's header is still checked.
TEST(BitbaseArchive, RefusesHeadersOutOfRange) {
    ScratchDirectory dir;
    ByteVector first = entry(1, BitbaseFileName, packed(randomBytes(200, 9)));
    ByteVector file = join({first, entry(1, "other", {1, 2, 3})});
    struct Field {
        const char* what;
        size_t field;
        int64_t value;
        int bytes;
    };
    const Field fields[] = {
        {"kind 0", 0, 0, 1},
        {"kind 5", 0, 5, 1},
        {"negative kind", 0, -1, 1},
        {"negative name length", 2, -1, 2},
        {"name length 513", 2, 513, 2},
        {"negative packed size", 4, -1, 4},
        {"packed size 1200002", 4, 1200002, 4},
        {"most negative packed size", 4, INT32_MIN, 4},
    };
    for (const Field& f : fields) {
        // first.size() is the offset where the second entry's header starts.
        for (size_t at : {size_t(0), first.size()}) {
            ByteVector decoded;
            EXPECT_EQ(loadArchiveBytes(dir, withField(file, at, f.field, f.value, f.bytes), decoded), -1)
                << f.what << (at == 0 ? " in the first header" : " in the second header");
        }
    }
}

TEST(BitbaseArchive, RefusesTruncatedFiles) {
    ScratchDirectory dir;
    ByteVector content = runnyBytes(3000, 10);
    ByteVector file = join({entry(2, "notes", {9, 9}), buildBitbaseArchive(content)});
    // Cutting the file anywhere but after its last entry cuts a header, a name or
    // packed bytes; what is left of a header after a whole entry is padding.
    for (size_t length = 1; length < file.size(); length++) {
        ByteVector decoded;
        // Every proper prefix of the file is tried, from one byte up to one byte short of the
        // whole.
        int64_t n = loadArchiveBytes(dir, ByteVector(file.begin(), file.begin() + ptrdiff_t(length)), decoded);
        // The "notes" entry takes 15 bytes: a header, its 5-byte name and 2 packed bytes. Cut at
        // 15 through 15+ArchiveHeaderSize-1, the file holds that entry whole plus a tail too short
        // to be a header. That tail is padding, and no matching entry has been read, so the result
        // is 0. A cut at 14 or at 15+ArchiveHeaderSize gives -1.
        if (length >= 15 && length < 15 + ArchiveHeaderSize)
            EXPECT_EQ(n, 0) << "the first entry alone is a whole file, cut at " << length;
        else
            EXPECT_EQ(n, -1) << "cut at " << length;
    }
}

// Padding shorter than a header after the last entry leaves the entries whole;
// a whole header after it is read as one and must be in range.
TEST(BitbaseArchive, TrailingBytesAfterTheLastEntry) {
    ScratchDirectory dir;
    ByteVector content = runnyBytes(5000, 11);
    ByteVector archive = buildBitbaseArchive(content);
    // Zero bytes from 1 up to one short of a header are ignored after the last entry.
    for (size_t padding = 1; padding < ArchiveHeaderSize; padding++) {
        ByteVector file = archive;
        file.insert(file.end(), padding, 0);
        ByteVector decoded;
        EXPECT_EQ(loadArchiveBytes(dir, file, decoded), int64_t(content.size())) << padding << " bytes";
        EXPECT_EQ(decoded, content) << padding << " bytes";
    }
    ByteVector negativeKind = archive;
    // A whole header follows the entries, and its first byte 0xFF is the negative kind that the
    // range test refuses.
    negativeKind.insert(negativeKind.end(), {0xFF, 0, 0, 0, 0, 0, 0, 0});
    ByteVector decoded;
    EXPECT_EQ(loadArchiveBytes(dir, negativeKind, decoded), -1);
    // Cut back to 3 trailing bytes, the same bytes are too short to be a header and count as
    // padding again.
    negativeKind.resize(archive.size() + 3);
    EXPECT_EQ(loadArchiveBytes(dir, negativeKind, decoded), int64_t(content.size()));
}

TEST(BitbaseArchive, RefusesContentLargerThanTheDestination) {
    ScratchDirectory dir;
    ByteVector content = runnyBytes(5000, 11);
    ByteVector file = buildBitbaseArchive(content);
    ByteVector decoded;
    // One byte too little for the content refuses the whole file with -1 instead of returning a
    // partial count.
    EXPECT_EQ(loadArchiveBytes(dir, file, decoded, content.size() - 1), -1);
    EXPECT_EQ(loadArchiveBytes(dir, file, decoded, content.size()), int64_t(content.size()));
    // The second of two entries no longer fits.
    file = buildBitbaseArchive(content, 2500);
    EXPECT_EQ(loadArchiveBytes(dir, file, decoded, 4000), -1);
}

// Packs a hand-made Burrows-Wheeler block with the outer stages.
ByteVector packBlock(const ByteVector& block) { return encodeArithmetic(encodeRunLength(encodeMoveToFront(block))); }

// The block fields are damaged before the outer stages pack it, so the archive decodes cleanly
// until inverse BWT meets the fault.
TEST(BitbaseArchive, RefusesDamagedBlocksInsideAnEntry) {
    ScratchDirectory dir;
    ByteVector block = encodeBwtBlock(encodeRunLength(randomBytes(64, 12)));
    // The block ends with two 32-bit fields, the start index and then the end-of-block position.
    size_t startField = block.size() - 8;
    auto setField = [&](size_t at, uint32_t value) {
        ByteVector b = block;
        // Block fields are big-endian, unlike the little-endian archive header written by
        // withField.
        for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
        return b;
    };
    const std::pair<const char*, ByteVector> cases[] = {
        {"block length beyond its bytes", setField(0, uint32_t(block.size()))},
        {"block length of 0xFFFFFFFF", setField(0, 0xFFFFFFFFu)},
        {"start index out of range", setField(startField, 0x7FFFFFFFu)},
        {"end-of-block position out of range", setField(startField + 4, uint32_t(block.size()))},
        {"block cut short", ByteVector(block.begin(), block.begin() + 10)},
    };
    for (const auto& [what, damaged] : cases) {
        ByteVector decoded;
        EXPECT_EQ(loadArchiveBytes(dir, entry(1, BitbaseFileName, packBlock(damaged)), decoded), -1) << what;
    }
    ByteVector decoded;
    EXPECT_EQ(loadArchiveBytes(dir, entry(1, BitbaseFileName, packBlock(block)), decoded), 64) << "the undamaged block";
}

// Bit flips may give a refusal or some wrong length, but the result must stay within -1 and the
// 8000-byte capacity.
TEST(BitbaseArchive, CorruptedPackedBytesNeverOverrunABuffer) {
    ScratchDirectory dir;
    ByteVector content = runnyBytes(4000, 13);
    ByteVector file = buildBitbaseArchive(content);
    std::mt19937 rng(14);
    for (int trial = 0; trial < 150; trial++) {
        ByteVector damaged = file;
        // Flips land only after the first header and its name, so the header and name stay valid
        // and the fault lies in the packed bytes.
        std::uniform_int_distribution<size_t> at(ArchiveHeaderSize + std::strlen(BitbaseFileName), file.size() - 1);
        // One to four flips per trial, each XOR with a value from 1 to 255, so every flip changes
        // its byte.
        for (int flips = 1 + trial % 4; flips > 0; flips--) damaged[at(rng)] ^= uint8_t(1 + rng() % 255);
        ByteVector decoded;
        int64_t n = loadArchiveBytes(dir, damaged, decoded, 8000);
        EXPECT_GE(n, -1);
        EXPECT_LE(n, 8000);
    }
}

// A file that is there but refused is named with its fault; a missing one is not.
TEST(BitbaseArchive, NamesTheFaultOfARefusedFile) {
    ScratchDirectory dir;
    const std::string path = dir.file(BitbaseFileName);
    // The "notes" entry comes first, so entries are numbered from 1 across all entries in the
    // reported faults, matched or not.
    ByteVector whole = join({entry(2, "notes", {9, 9}), buildBitbaseArchive(runnyBytes(3000, 13))});
    ByteVector block = encodeBwtBlock(encodeRunLength(randomBytes(64, 14)));
    block.resize(10);  // a block cut short inside its text
    ByteVector badBlock = entry(1, BitbaseFileName, packBlock(block));
    struct Case {
        const char* what;
        bool directory;
        ByteVector file;
        std::string problem;
    };
    // The offset 15 in withField is the start of entry 2, and 513 is one past the longest name;
    // kind 7 lies outside the accepted kinds, which exclude both 0 and 5.
    const Case cases[] = {
        {"empty", false, {}, path + " is empty"},
        {"a directory", true, {}, path + " is a directory"},
        {"shorter than a header", false, {1, 0, 5}, path + " is damaged: cut short inside entry 1"},
        {"cut inside the second entry", false, ByteVector(whole.begin(), whole.end() - 1),
         path + " is damaged: cut short inside entry 2"},
        {"first header out of range", false, withField(whole, 0, 0, 7, 1),
         path + " is damaged: the header of entry 1 is out of range"},
        {"second header out of range", false, withField(whole, 15, 2, 513, 2),
         path + " is damaged: the header of entry 2 is out of range"},
        {"packed bytes that do not decode", false, badBlock, path + " is damaged: entry 1 does not decode"},
    };
    for (const Case& c : cases) {
        // An earlier case may have left a directory or file at the path, so it is cleared before
        // each case.
        std::filesystem::remove_all(path);
        if (c.directory)
            std::filesystem::create_directory(path);
        else
            ASSERT_TRUE(writeFileBytes(path, c.file));
        // A full-size destination ensures the refusal comes from the file, not from a buffer that
        // is too small.
        ByteVector decoded(BitbaseDecodeBufferSize);
        std::string problem;
        EXPECT_EQ(loadBitbaseArchive(path, decoded.data(), decoded.size(), &problem), -1) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
    }
    std::filesystem::remove_all(path);
    std::string problem;
    ByteVector decoded(100);
    EXPECT_EQ(loadBitbaseArchive(path, decoded.data(), decoded.size(), &problem), -1);
    EXPECT_EQ(problem, "") << "a missing file";
}

}  // namespace
