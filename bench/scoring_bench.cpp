// Scoring throughput: positions per second that a position set is scored at a
// fixed depth on 1 thread and on more (8 by default), over positions of random
// games from the start, with the ratio of the two rates.
//
// Usage: scoring-bench [POSITIONS [DEPTH [THREADS]]]. Labels do not depend on
// the thread split, so both runs must also write the same file.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "chess/board_tables.h"
#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/zobrist.h"
#include "eval/eval_params.h"
#include "eval/nets/net_registry.h"
#include "search/reduction_tables.h"
#include "training/scoring_jobs.h"

namespace fs = std::filesystem;

namespace {

void writeRandomGamePositions(const fs::path& path, int count) {
    std::mt19937 random(2024);
    const char* results[] = {"1-0", "0-1", "1/2-1/2"};
    std::ofstream out(path);
    for (int n = 0; n < count; n++) {
        Position pos;
        parseFen(pos, StartFen, currentCastling);
        int plies = 10 + int(random() % 60);
        for (int ply = 0; ply < plies; ply++) {
            MoveList moves;
            generateLegalMoves(pos, moves);
            if (moves.count == 0) break;
            makeMove(pos, moves.moves[random() % unsigned(moves.count)]);
        }
        out << fenOf(pos) << " c9 \"" << results[n % 3] << "\";\n";
    }
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct RunTimes {
    double seconds;
    double cpuSeconds;  // of the whole process; wall time where the C runtime gives no other
};

RunTimes scoreSet(PositionSetSettings& set, int threads) {
    auto start = std::chrono::steady_clock::now();
    std::clock_t cpuStart = std::clock();
    scorePositionSet(set, threads);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            double(std::clock() - cpuStart) / CLOCKS_PER_SEC};
}

}  // namespace

int main(int argc, char** argv) {
    const int positions = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 1000000) : 1000;
    const int depth = argc > 2 ? std::clamp(std::atoi(argv[2]), 0, 20) : 6;
    const int threads = argc > 3 ? std::clamp(std::atoi(argv[3]), 2, MaxScoringJobs) : 8;
    initZobristKeys();
    initBoardTables();
    initEvalParams();
    int fromText = 0;
    initNeuralNets(&fromText);
    initReductionTables();

    fs::path dir = fs::temp_directory_path() / ("scoring-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    writeRandomGamePositions(dir / "in.epd", positions);
    PositionSetSettings set;
    set.inputFiles = {"in.epd"};
    set.inputDir = set.outputDir = dir.string() + "/";
    set.resultWeight = 0.2f;
    set.depth = depth;

    set.outputName = "one.epd";
    RunTimes one = scoreSet(set, 1);
    set.outputName = "many.epd";
    RunTimes many = scoreSet(set, threads);
    bool same = fileText(dir / "one.epd") == fileText(dir / "many.epd");
    fs::remove_all(dir);

    std::printf("%d positions at depth %d\n", positions, depth);
    // The CPU time shows what the threads cost apart from how many cores the
    // machine could give them: on a busy machine the wall-time ratio stays low.
    std::printf("1 thread:   %.2f s, %.1f positions/s, cpu %.2f s\n", one.seconds, positions / one.seconds,
                one.cpuSeconds);
    std::printf("%d threads: %.2f s, %.1f positions/s (%.2fx), cpu %.2f s (%.2fx the cpu of 1 thread)\n", threads,
                many.seconds, positions / many.seconds, one.seconds / many.seconds, many.cpuSeconds,
                many.cpuSeconds / one.cpuSeconds);
    std::printf("labels %s\n", same ? "identical" : "DIFFER");
    return same ? 0 : 1;
}
