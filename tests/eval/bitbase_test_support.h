// Helpers shared by the bitbase tests: scratch directories, archive files and
// bitbases installed from hand-made bit arrays.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>

#include "eval/bitbases/bitbase.h"
#include "tools/bitbase_encoder.h"

// A fresh directory under the system's temporary folder, removed afterwards.
class ScratchDirectory {
public:
    ScratchDirectory() {
        static std::atomic<int> counter{0};
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = std::filesystem::temp_directory_path() /
                ("velkin_bitbase_" + std::to_string(stamp) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline ByteVector randomBytes(size_t n, uint32_t seed, int alphabet = 256) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, alphabet - 1);
    ByteVector out(n);
    for (uint8_t& b : out) b = uint8_t(pick(rng));
    return out;
}

// Runs of random bytes with random lengths, long ones included.
inline ByteVector runnyBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(0, 5);
    std::uniform_int_distribution<int> length(1, 700);
    ByteVector out;
    while (out.size() < n) out.insert(out.end(), size_t(length(rng)), uint8_t(value(rng)));
    out.resize(n);
    return out;
}

// Decodes a whole archive file through the program's reader.
inline int64_t loadArchiveBytes(const ScratchDirectory& dir, const ByteVector& file, ByteVector& decoded,
                                size_t capacity = BitbaseDecodeBufferSize) {
    std::string path = dir.file(BitbaseFileName);
    EXPECT_TRUE(writeFileBytes(path, file));
    decoded.assign(capacity, 0xCD);
    int64_t n = loadBitbaseArchive(path, decoded.data(), capacity);
    decoded.resize(n > 0 ? size_t(n) : 0);
    return n;
}

// A bitbase of totalBits bits in which exactly the given bits are set (or all
// bits but the given ones), read back through the program's record reader.
inline Bitbase bitbaseWithBits(uint64_t totalBits, std::initializer_list<uint64_t> bits, bool invert = false) {
    ByteVector array((totalBits + 7) / 8, invert ? 0xFF : 0x00);
    for (uint64_t bit : bits) array[bit >> 3] ^= uint8_t(1 << (bit & 7));
    ByteVector record = serializeBitbaseRecord(array, array.size() >= 4096 ? 4096 : 8);
    Bitbase bitbase;
    BitBuffer cursor = makeBitBuffer(record.data(), uint32_t(record.size()));
    EXPECT_TRUE(readBitbase(bitbase, cursor));
    return bitbase;
}

// Leaves every bitbase empty again when a test ends.
struct BitbasesCleared {
    BitbasesCleared() { clear(); }
    ~BitbasesCleared() { clear(); }
    static void clear() {
        for (Bitbase& bitbase : endgameBitbases) bitbase = Bitbase{};
    }
};
