// Developer tool: a thin command-line front over the library. Each subcommand
// prints its result as its last line.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/move_text.h"
#include "chess/movegen.h"
#include "chess/perft.h"
#include "chess/program_directory.h"
#include "chess/zobrist.h"
#include "eval/bitbases/bitbase.h"
#include "eval/eval_params.h"
#include "eval/evaluate.h"
#include "eval/nets/net_registry.h"
#include "tablebase/tablebase_gates.h"
#include "tablebase/tablebase_registry.h"

namespace {

bool readPosition(const char* fen, Position& pos) {
    if (parseFen(pos, fen, currentCastling)) return true;
    std::fprintf(stderr, "invalid FEN: %s\n", fen);
    return false;
}

int parseDepth(const char* text) {
    char* end = nullptr;
    long depth = std::strtol(text, &end, 10);
    return (*end || depth < 0 || depth > 20) ? -1 : int(depth);
}

int perftCommand(int argc, char** argv) {
    Position pos;
    int depth = argc >= 4 ? parseDepth(argv[2]) : -1;
    if (depth < 0 || !readPosition(argv[3], pos)) return 2;
    std::printf("%" PRIu64 "\n", perft(pos, depth));
    return 0;
}

int divideCommand(int argc, char** argv) {
    Position pos;
    int depth = argc >= 4 ? parseDepth(argv[2]) : -1;
    if (depth < 1 || !readPosition(argv[3], pos)) return 2;
    MoveList list;
    generateLegalMoves(pos, list);
    uint64_t total = 0;
    for (int i = 0; i < list.count; i++) {
        Position next = pos;
        makeMove(next, list.moves[i]);
        uint64_t n = perft(next, depth - 1);
        char text[MoveTextSize];
        moveToCoordinateText(text, list.moves[i], pos, chess960 != 0);
        std::printf("%s: %" PRIu64 "\n", text, n);
        total += n;
    }
    std::printf("%" PRIu64 "\n", total);
    return 0;
}

int hashCommand(int argc, char** argv) {
    Position pos;
    if (argc < 3 || !readPosition(argv[2], pos)) return 2;
    std::printf("%016" PRIx64 "\n", pos.hash);
    return 0;
}

// Loads the tables of DIR and prints the root probe: the move when there is
// one, then "wdl W dtz D" with D signed from the side to move's view.
int probeCommand(int argc, char** argv) {
    Position pos;
    if (argc < 4) return 2;
    initTablebases(argv[2]);
    if (!readPosition(argv[3], pos)) return 2;
    Move move;
    WdlResult wdl;
    uint32_t dtz = 0;
    probeTablebaseRoot(move, pos, wdl, dtz);
    if (wdl == WdlResult::NoResult) {
        std::printf("no result\n");
        return 0;
    }
    if (isRealMove(move)) {
        char text[MoveTextSize];
        moveToCoordinateText(text, move, pos, chess960 != 0);
        std::printf("move %s\n", text);
    }
    int signedDtz = int(wdl) < 0 ? -int(dtz) : int(dtz);
    std::printf("wdl %d dtz %d\n", int(wdl), signedDtz);
    return 0;
}

int evalCommand(int argc, char** argv) {
    if (argc < 3) return 2;
    initEvalParams();  // before the position is read: it keeps piece-square sums
    int fromText = 0;
    initNeuralNets(&fromText);
    loadEndgameBitbases(programDirectory());
    Position pos;
    if (!readPosition(argv[2], pos)) return 2;
    auto ctx = std::make_unique<EvalContext>();
    int score = evaluate(pos, *ctx);
    const char* path = evalPathName(ctx->lastPath);
    if (ctx->lastPath == EvalPath::Network && ctx->material.netIndex >= 0)
        std::printf("path %s %s\n", path, positionNets[size_t(ctx->material.netIndex)]->name.c_str());
    else
        std::printf("path %s\n", path);
    std::printf("%d\n", score);
    return 0;
}

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* usage;
};

constexpr Command Commands[] = {
    {"perft", perftCommand, "perft DEPTH \"FEN\""},
    {"divide", divideCommand, "divide DEPTH \"FEN\""},
    {"hash", hashCommand, "hash \"FEN\""},
    {"eval", evalCommand, "eval \"FEN\""},
    {"probe", probeCommand, "probe DIR \"FEN\""},
};

}  // namespace

int main(int argc, char** argv) {
    initZobristKeys();
    initBoardTables();
    for (const Command& c : Commands)
        if (argc >= 2 && std::strcmp(argv[1], c.name) == 0) {
            int rc = c.run(argc, argv);
            if (rc == 2) std::fprintf(stderr, "usage: velkin-tool %s\n", c.usage);
            return rc;
        }
    std::fprintf(stderr, "usage: velkin-tool COMMAND ...\n");
    for (const Command& c : Commands) std::fprintf(stderr, "  %s\n", c.usage);
    return 2;
}
