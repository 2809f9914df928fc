// Developer tool: a thin command-line front over the library. Each subcommand
// prints its result as its last line.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/move_text.h"
#include "chess/movegen.h"
#include "chess/perft.h"
#include "chess/zobrist.h"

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

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* usage;
};

constexpr Command Commands[] = {
    {"perft", perftCommand, "perft DEPTH \"FEN\""},
    {"divide", divideCommand, "divide DEPTH \"FEN\""},
    {"hash", hashCommand, "hash \"FEN\""},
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
