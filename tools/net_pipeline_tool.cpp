// The pipeline's own subcommands: they make the games' openings, write the
// trained nets into the weights file, and measure evaluations against labels.
#include "tools/net_pipeline_tool.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/position_list.h"
#include "chess/program_directory.h"
#include "chess/zobrist.h"
#include "eval/bitbases/bitbase.h"
#include "eval/eval_params.h"
#include "eval/material_table.h"
#include "eval/nets/net_registry.h"
#include "search/reduction_tables.h"
#include "search/search_thread.h"
#include "training/scoring_jobs.h"
#include "training/tuner_commands.h"
#include "tools/tool_arguments.h"

namespace {

// A search record and its own small table, as one scoring job has them.
struct Searcher {
    // The search thread is made together with the Searcher, so *thread is never null when the
    // commands below pass it to winProbability.
    std::unique_ptr<SearchThread> thread = std::make_unique<SearchThread>();
    TranspositionTable table;
    // Answers resizeTT's result for a size of 2^20; both commands check it before any search and
    // answer 1 when it fails.
    bool ready() { return resizeTT(table, uint64_t(1) << 20); }
};

// One random legal line of `plies` moves from the start; false when the line
// ends early in mate or stalemate.
bool playRandomLine(Position& pos, int plies, JsfRandom& random) {
    // Each call starts again from the start position, so the caller need not set pos up; the
    // castling record used is the shared currentCastling.
    parseFen(pos, StartFen, currentCastling);
    for (int ply = 0; ply < plies; ply++) {
        MoveList moves;
        generateLegalMoves(pos, moves);
        if (moves.count == 0) return false;
        // Each step picks one of the legal moves by the random number modulo the move count.
        makeMove(pos, moves.moves[random.next() % uint64_t(moves.count)]);
    }
    // A line whose last position has no legal reply is refused as well, so every kept opening
    // leaves the side to move at least one move.
    MoveList replies;
    generateLegalMoves(pos, replies);
    return replies.count > 0;
}

void loadStaticEvaluation() {
    initEvalParams();
    loadEndgameBitbases(programDirectory());
    initReductionTables();
}

}  // namespace

int openingsCommand(int argc, char** argv) {
    int count = 0, plies = 0, seed = 0, depth = 6, maxScore = 60;
    // The output and three numbers come first, then only flag-value pairs: with argc 8, argv[6]
    // and argv[7] form one pair, while an odd number of extras or an unknown flag answers 2.
    if (argc < 6 || (argc - 6) % 2 || !readInt(argv[3], 1, 10000000, count) || !readInt(argv[4], 1, 40, plies) ||
        !readInt(argv[5], 0, 1000000, seed))
        return 2;
    for (int i = 6; i < argc; i += 2) {
        if (!std::strcmp(argv[i], "--depth") && readInt(argv[i + 1], 1, 20, depth)) continue;
        if (!std::strcmp(argv[i], "--max-score") && readInt(argv[i + 1], 0, 2000, maxScore)) continue;
        return 2;
    }
    loadStaticEvaluation();
    buildNeuralNets();  // openings are judged by the hand-crafted evaluation alone
    Searcher searcher;
    if (!searcher.ready()) return 1;
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    JsfRandom random(seed + 20);
    // The centipawn cap becomes a win probability by the logistic curve at scale 160: the default
    // 60 gives about 0.593, so a position is kept only when its probability lies between about
    // 0.407 and 0.593.
    double limit = 1.0 / (1.0 + std::exp(-double(maxScore) / 160.0));
    int64_t written = 0, tried = 0;
    // At most 1000 random lines are tried for each wanted opening, so a band too narrow to fill
    // ends the loop and the command answers 1.
    while (written < count && tried < int64_t(count) * 1000) {
        tried++;
        Position pos;
        if (!playRandomLine(pos, plies, random)) continue;
        // The table is emptied before each search so that entries from earlier positions cannot
        // change this position's score.
        clearTT(searcher.table);
        double p = winProbability(depth, pos, *searcher.thread, searcher.table);
        if (p > limit || p < 1.0 - limit) continue;
        char fen[128];
        writeFen(fen, pos);
        std::fprintf(out, "%s\n", fen);
        written++;
    }
    bool ok = std::fclose(out) == 0;
    std::printf("%lld openings of %lld random lines\n", (long long)written, (long long)tried);
    // Success needs the file closed without error and every asked-for opening written.
    return ok && written == count ? 0 : 1;
}

int saveBinaryCommand(int argc, char** argv) {
    // argv[2] is the folder of text weights and argv[3] the weights file; both counts must be
    // positive for success.
    if (argc != 4) return 2;
    buildNeuralNets();
    int loaded = loadAllTextWeightsFrom(argv[2]);
    int32_t written = writeBinaryWeights(argv[3]);
    std::printf("%d nets with weights, %d records written to %s\n", loaded, int(written), argv[3]);
    return written > 0 && loaded > 0 ? 0 : 1;
}

int labelErrorCommand(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && !std::strcmp(argv[3], "--nets"))) return 2;
    loadStaticEvaluation();
    int fromText = 0;
    // Without --nets the comma expression builds the nets without loading any weights and counts 0
    // of them.
    int nets = argc == 5 ? initNeuralNetsIn(argv[4], &fromText) : (buildNeuralNets(), 0);
    PositionList list{};
    // The list has room for 2^22 records; count and cursor are zeroed before loadEpdFile fills it.
    allocatePositionList(list, 1 << 22);
    list.count = list.cursor = 0;
    loadEpdFile(list, argv[2]);
    Searcher searcher;
    if (!searcher.ready() || list.count == 0) return 1;
    // Each net is judged on its own positions: those it is the first of all
    // the position nets to accept, whichever of them are loaded.
    std::vector<double> classSum(positionNets.size() + 1, 0.0);
    std::vector<int> classCount(positionNets.size() + 1, 0);
    double sum = 0;
    int used = 0;
    for (int i = 0; i < list.count; i++) {
        PositionRecord& record = list.records[size_t(i)];
        Position pos;
        // A record whose FEN does not read is skipped and counts toward no class and no total.
        if (!parseFen(pos, record.text, currentCastling)) continue;
        // Depth 0 asks for the static evaluation's probability; the squared difference from the
        // label in record.result is this position's error.
        double p = winProbability(0, pos, *searcher.thread, searcher.table);
        double error = (p - record.result) * (p - record.result);
        int net = firstApplicableNet(pos, false);
        // A position that no net accepts goes to the extra last slot, which is printed as class
        // none.
        size_t owner = net < 0 ? positionNets.size() : size_t(net);
        classSum[owner] += error;
        classCount[owner]++;
        sum += error;
        used++;
    }
    for (size_t k = 0; k < classSum.size(); k++)
        if (classCount[k])
            std::printf("class %s positions %d mse %.5f\n",
                        k < positionNets.size() ? positionNets[k]->name.c_str() : "none", classCount[k],
                        classSum[k] / classCount[k]);
    std::printf("positions %d nets %d mse %.5f\n", used, nets, used ? sum / used : 0.0);
    // Answers 1 when no record read as a position, so the mean is never taken over zero positions.
    return used ? 0 : 1;
}
