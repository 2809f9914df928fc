// Several threads probing, reserving and storing into one small table at once,
// as the search threads do. Run under ThreadSanitizer by tests/tsan.sh.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "search/transposition_table.h"

namespace {

constexpr int ThreadCount = 6;
constexpr int OperationsPerThread = 40000;
constexpr int KeyPool = 2048;  // many more positions than the 128 x 5 slots: constant replacement

uint64_t poolKey(uint64_t i) {
    // A mix of the index so that check bits and bucket bits both vary; never 0 in the check bits.
    uint64_t k = (i + 1) * 0x9E3779B97F4A7C15ULL;
    return k | (uint64_t(1) << 40);
}

// Every writer stores values from these ranges, so any mixture of fields stays in them.
bool plausible(const TTEntry& e) {
    int score = e.score, depth = e.depth, staticEval = e.staticEval;
    bool scoreOk = (score >= -300 && score <= 300) || (score >= 9900 && score <= 10200);
    bool depthOk = depth == ReservedDepth || (depth >= 0 && depth <= 20);
    bool evalOk = staticEval == NoScore || (staticEval >= -100 && staticEval <= 100);
    bool flagsOk = (uint8_t(e.flags) & 0x80) == 0;
    return scoreOk && depthOk && evalOk && flagsOk;
}

TEST(TranspositionTableConcurrent, ThreadsStoreAndProbeWithoutLocks) {
    TranspositionTable table;
    ASSERT_TRUE(resizeTT(table, 0));  // 128 buckets: heavy contention
    std::atomic<int> implausible{0};
    std::atomic<long> hits{0};

    auto worker = [&](int id) {
        uint64_t state = 0x1234567ULL * uint64_t(id + 1);
        uint32_t generation = 3;
        table.generation = uint8_t(generation);  // every thread writes the same value
        for (int n = 0; n < OperationsPerThread; n++) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            uint64_t key = poolKey((state >> 33) % KeyPool);
            int depth = int((state >> 20) % 21);
            int score = (state >> 40) % 8 == 0 ? 9990 : int((state >> 24) % 601) - 300;
            int staticEval = int((state >> 12) % 201) - 100;
            Move move = Move((state >> 45) & 0x0FFF);

            TTEntry* e = probeTT(table, key);
            if (e) {
                hits++;
                int stored = 0;
                ttCutoff(e, -50, 50, depth, 3, stored);
                if (!plausible(*e)) implausible++;
            } else {
                e = reserveTTEntry(table, key);
            }
            storeTTEntry(e, key, -50, 50, move, score, depth, 3, generation, staticEval, uint8_t((state >> 50) & 0x0F));
        }
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < ThreadCount; i++) threads.emplace_back(worker, i);
    for (auto& t : threads) t.join();

    EXPECT_EQ(implausible.load(), 0);
    EXPECT_GT(hits.load(), 0);
    for (uint64_t b = 0; b <= table.mask; b++)
        for (const TTEntry& e : table.buckets[b].entries) {
            EXPECT_TRUE(plausible(e));
            if (uint32_t(e.check) != 0) {
                EXPECT_EQ(entryGeneration(e), 3);
            }
        }
}

TEST(TranspositionTableConcurrent, SharedGenerationIsWrittenByEveryThread) {
    TranspositionTable table;
    ASSERT_TRUE(resizeTT(table, 0));
    std::vector<std::thread> threads;
    for (int i = 0; i < ThreadCount; i++)
        threads.emplace_back([&] {
            for (int n = 0; n < 1000; n++) {
                table.generation = 11;
                uint64_t key = poolKey(uint64_t(n));
                TTEntry* e = reserveTTEntry(table, key);
                EXPECT_NE(e, nullptr);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(uint8_t(table.generation), 11);
}

}  // namespace
