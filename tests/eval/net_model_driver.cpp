// Test driver for the independent model of the networks (net_model.py): writes
// a weights file of random weights, produces positions from random games and
// prints every position net's output for positions read from standard input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>

#include "chess/board_tables.h"
#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/zobrist.h"
#include "eval/nets/net_registry.h"
#include "eval/nets/pawn_structure_net.h"
#include "eval/nets/weights_file.h"
#include "tools/fen_lines.h"
#include "net_random_weights.h"

namespace {

// Starting positions for the random games: the standard start followed by seven other FENs.
const char* const GameStarts[] = {
    StartFen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/4k3/3b4/2p5/2P5/3B4/4K3/8 w - - 0 1",
    "4k3/1P6/3b4/2p5/2P5/3n4/4K1B1/8 w - - 0 1",
    "2n1k3/pp3ppp/8/3q4/8/8/PPNR1PPP/4K3 w - - 0 1",
    "r1b1k2r/pppp1ppp/2n2n2/8/8/2N2N2/PPPP1PPP/R1B1K2R w KQkq - 0 1",
};
constexpr int GameStartCount = sizeof GameStarts / sizeof GameStarts[0];

int writeCommand(const char* path, const char* seed) {
    // The seed is read as a decimal unsigned number and fills every registered net before all of
    // them are saved to one file; status 1 means the write failed.
    randomizeRegisteredNets(std::strtoull(seed, nullptr, 10));
    if (saveWeightsFile(path, allRegisteredNets())) return 0;
    std::fprintf(stderr, "cannot write %s\n", path);
    return 1;
}

// Standard starts and Chess960 starts, each followed by a random number of random moves.
Position randomGamePosition(std::mt19937_64& random, CastlingInfo& castling) {
    Position pos{};
    // With eight fixed starts, indices 8 and 9 choose a Chess960 start, so about one game in five
    // is Chess960.
    int start = int(random() % (GameStartCount + 2));
    // chess960 is a global flag, so it is cleared for every game and set only on the Chess960
    // branch.
    chess960 = 0;
    if (start < GameStartCount) {
        if (!parseFen(pos, GameStarts[start], castling)) {
            std::fprintf(stderr, "invalid start FEN: %s\n", GameStarts[start]);
            std::exit(1);
        }
    } else {
        chess960 = 1;
        castling = currentCastling;
        // The position keeps a pointer to the caller's castling record, which must therefore
        // outlive it.
        pos.castling = &castling;
        pos.castlingRights = 15;
        setupChess960(pos, int(random() % 960));
    }
    // Each game plays 0 to 119 random legal moves, with every promotion piece allowed.
    int plies = int(random() % 120);
    for (int i = 0; i < plies; i++) {
        MoveList list;
        generateLegalMoves(pos, list, AllPromotions);
        // Mate or stalemate ends the game early.
        if (list.count == 0) break;
        Position next = pos;
        makeMove(next, list.moves[random() % uint64_t(list.count)]);
        if (!next.pieces[Pawn]) break;  // keep positions that the pawn-structure inputs describe
        pos = next;
    }
    return pos;
}

int positionsCommand(const char* count, const char* seed) {
    std::mt19937_64 random(std::strtoull(seed, nullptr, 10));
    int n = std::atoi(count);
    for (int i = 0; i < n; i++) {
        // The castling record lives in the caller's loop, so the position's pointer stays valid
        // while fenOf prints it.
        CastlingInfo castling{};
        Position pos = randomGamePosition(random, castling);
        std::printf("%s\n", fenOf(pos).c_str());
    }
    chess960 = 0;
    return 0;
}

int evalCommand(const char* path) {
    // Every registered net's record must load. A missing file or a short count fails with status
    // 1.
    if (loadWeightsFile(path) != int(allRegisteredNets().size())) {
        std::fprintf(stderr, "cannot read every record of %s\n", path);
        return 1;
    }
    PawnNetCache cache;
    bool read = forEachFenLine(stdin, [&](const Position& pos, const std::string&) {
        // Each input position yields one line: the outputs of every position net in registry
        // order, separated by spaces.
        for (size_t i = 0; i < positionNets.size(); i++)
            std::printf("%s%d", i ? " " : "", evaluatePositionWithNet(*positionNets[i], pos, cache));
        std::printf("\n");
    });
    return read ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Tables are built before the nets. An unknown command or a wrong argument count exits with
    // status 2.
    initZobristKeys();
    initBoardTables();
    buildNeuralNets();
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) return writeCommand(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "positions") == 0) return positionsCommand(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "eval") == 0) return evalCommand(argv[2]);
    std::fprintf(stderr, "usage: net-model-driver write PATH SEED | positions COUNT SEED | eval PATH\n");
    return 2;
}
